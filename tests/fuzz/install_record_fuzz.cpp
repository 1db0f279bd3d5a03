// Install records against a drive table of two drives, through the
// launcher's own record check and the DOS file layer under it: whatever
// the record file holds, a record that is taken leaves the process in a
// directory inside the drive it names, unless a link on the way points out
// of it, and a refused one leaves the process where it was. A name's own
// text (its "..", separators and case) never climbs out of its drive. The
// hand-over's reader of the record, which the play command trusts to tell
// where a record leads, takes the records the launcher takes, to the same
// directory, and no other.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos.h"
#include "drive_table.h"
#include "in_directory.h"
#include "install.h"
#include "install_record.h"

namespace {

namespace fs = std::filesystem;

struct DriveTable {
    fs::path root[2];  // C: and D:, as real paths
    fs::path outside;  // where the link that points out of C: leads
    fs::path record;   // C:\BRUMVEL.DIR on the host
    std::vector<handover::Drive> drives;  // as the play command reads them
};

[[noreturn]] void fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "install_record_fuzz: %s %s\n", what, detail);
    __builtin_trap();
}

// C: is a link to a directory beside the table, as an installer lays it
// out; D: is a directory in it; E: is a link to nothing. C: holds
// directories of mixed case, a file, a link that stays on the drive and
// one that points out of it, to a directory beside the table.
const DriveTable& drive_table()
{
    static const DriveTable table = [] {
        fs::path prefix = scratch_directory("install-record-fuzz");
        fs::create_directories(prefix / "dosdevices");
        fs::create_directories(prefix / "drive_c" / "Games" / "Brumvel");
        fs::create_directories(prefix / "drive_c" / "GAMES" / "deep" / "er");
        fs::create_directory_symlink("../Games", prefix / "drive_c" / "GAMES" / "back");
        fs::create_directories(prefix / "outside" / "far");
        fs::create_directory_symlink("../../outside", prefix / "drive_c" / "GAMES" / "out");
        fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
        fs::create_directories(prefix / "dosdevices" / "d:" / "brumvel");
        fs::create_directory_symlink("../nowhere", prefix / "dosdevices" / "e:");
        std::FILE* file = std::fopen((prefix / "drive_c" / "Games" / "readme.txt").c_str(), "w");
        if (file == nullptr || std::fclose(file) != 0) {
            fail("cannot make a file");
        }
        setenv("WINEPREFIX", prefix.c_str(), 1);
        return DriveTable{{fs::canonical(prefix / "drive_c"), fs::canonical(prefix / "dosdevices" / "d:")},
                          fs::canonical(prefix / "outside"),
                          prefix / "drive_c" / "brumvel.dir",
                          handover::drive_table_drives(prefix.string())};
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

void write_record(const fs::path& name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        fail("cannot write the record");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const DriveTable& table = drive_table();
    InDirectory scratch(table.root[0]);
    reset(table);
    // Text mode drops carriage returns, so more than 67 bytes can count;
    // this many is plenty.
    write_record(table.record, data, std::min<std::size_t>(size, 1024));

    // Every drive is at its root, as reset left them.
    std::optional<std::string> path = handover::read_install_record(table.root[0].string());
    std::optional<std::string> read_back = path ? handover::install_record_directory(table.drives, {}, *path)
                                                : std::nullopt;

    char designator[3];
    if (!enter_install_record(designator)) {
        if (current_directory() != table.root[0]) {
            fail("a refused record moved the process to", current_directory().c_str());
        }
        if (read_back) {
            fail("the reader took a record that the launcher refused, to", read_back->c_str());
        }
        return 0;
    }
    if (!read_back || fs::canonical(*read_back) != current_directory()) {
        fail("the reader did not take the record to where the launcher went:",
             read_back ? read_back->c_str() : "(not taken)");
    }
    int drive = designator[0] - 'C';
    if (designator[1] != ':' || designator[2] != '\0' || (drive != 0 && drive != 1)) {
        fail("a record was taken for a drive outside the table:", designator);
    }
    fs::path here = current_directory();
    bool through_the_link_out = drive == 0 && inside(here, table.outside);
    if (!inside(here, table.root[drive]) && !through_the_link_out) {
        fail("the record led outside its drive to", here.c_str());
    }
    return 0;
}
