// Install records against a drive table of two drives: whatever the 67
// bytes say, the directory that the record check makes current lies inside
// the drive that the record names, and a refused record changes nothing.
// check_install_record ends the process on a valid record, so its steps
// from the directory change on are driven here directly: the record rules,
// dos_chdir on the path, and dos_system on the drive designator.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos.h"
#include "in_directory.h"
#include "install.h"

namespace {

namespace fs = std::filesystem;

struct DriveTable {
    fs::path root[2];  // C: and D:, as real paths
};

[[noreturn]] void fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "install_record_fuzz: %s %s\n", what, detail);
    __builtin_trap();
}

// C: is a link to a directory beside the table, as an installer lays it
// out; D: is a directory in it; E: is a link to nothing. Both drives hold
// directories of mixed case, a file, and a link that stays on its drive.
const DriveTable& drive_table()
{
    static const DriveTable table = [] {
        fs::path prefix = scratch_directory("install-record-fuzz");
        fs::create_directories(prefix / "dosdevices");
        fs::create_directories(prefix / "drive_c" / "Games" / "Brumvel");
        fs::create_directories(prefix / "drive_c" / "GAMES" / "deep" / "er");
        fs::create_directory_symlink("../Games", prefix / "drive_c" / "GAMES" / "back");
        fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
        fs::create_directories(prefix / "dosdevices" / "d:" / "brumvel");
        fs::create_directory_symlink("../nowhere", prefix / "dosdevices" / "e:");
        std::FILE* file = std::fopen((prefix / "drive_c" / "Games" / "readme.txt").c_str(), "w");
        if (file == nullptr || std::fclose(file) != 0) {
            fail("cannot make a file");
        }
        setenv("WINEPREFIX", prefix.c_str(), 1);
        return DriveTable{{fs::canonical(prefix / "drive_c"), fs::canonical(prefix / "dosdevices" / "d:")}};
    }();
    return table;
}

bool inside(const fs::path& directory, const fs::path& root)
{
    auto [end, at] = std::mismatch(root.begin(), root.end(), directory.begin(), directory.end());
    return end == root.end();
}

fs::path current_directory() { return fs::canonical(fs::current_path()); }

// Every drive back at its root and C: current, so that each input starts
// from the same DOS state.
void reset(const DriveTable& table)
{
    if (dos_chdir("D:\\") != 0 || dos_chdir("C:\\") != 0 || dos_system("C:") != 0 ||
        current_directory() != table.root[0]) {
        fail("cannot reset the drives");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const DriveTable& table = drive_table();
    InDirectory scratch(table.root[0]);
    reset(table);
    // A record is its first 67 bytes; a shorter file is none.
    if (size < INSTALL_RECORD_SIZE) {
        return 0;
    }
    char record[INSTALL_RECORD_SIZE];
    std::memcpy(record, data, sizeof record);
    if (record[0] < 'A' || record[0] > 'Z' || record[1] != ':' ||
        std::memchr(record, '\0', sizeof record) == nullptr) {
        return 0;
    }

    fs::path before = current_directory();
    if (dos_chdir(record) != 0) {
        if (current_directory() != before) {
            fail("a refused directory change moved the process", record);
        }
        return 0;
    }
    record[2] = '\0';
    int drive = record[0] - 'C';
    if (drive != 0 && drive != 1) {
        fail("a drive outside the table was accepted", record);
    }
    if (dos_system(record) != 0) {
        fail("the drive of an accepted record cannot be made current", record);
    }
    if (!inside(current_directory(), table.root[drive])) {
        fail("the record led outside its drive to", current_directory().c_str());
    }
    return 0;
}
