// Install records as an installer or a user may leave them, against a
// drive table in a scratch directory: C: a link to a directory beside the
// table, D: a directory in it, E: a link to nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <unistd.h>

#include "launcher_run.h"

namespace {

namespace fs = std::filesystem;

const std::string title_line = "\nPC BRUMVEL.\t\t\t\t\tWIN95 INSTALL V1.0b  2 Nov 1995.\n";
constexpr std::uint16_t E = 0x1265;

// A whole run with the record in C:'s root, started in C:'s root. Returns
// the run and the directory that the process ended in, relative to the
// table.
std::pair<LauncherRun, std::string> run_with_record(const std::string& record)
{
    char name[] = "/tmp/brumvel-record-XXXXXX";
    static fs::path prefix;
    prefix = fs::canonical(mkdtemp(name));
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c" / "Games" / "Brumvel");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directories(prefix / "dosdevices" / "d:" / "brumvel");
    fs::create_directory_symlink("../nowhere", prefix / "dosdevices" / "e:");
    std::ofstream(prefix / "drive_c" / "brumvel.dir", std::ios::binary) << record;
    LauncherRun run = run_launcher(80, 25, keys({E}), [] {
        setenv("WINEPREFIX", prefix.c_str(), 1);
        fs::current_path(prefix / "drive_c");
        std::atexit([] {
            std::ofstream(prefix / "ended_in") << fs::relative(fs::canonical(fs::current_path()), prefix).string();
        });
    });
    std::ifstream ended(prefix / "ended_in");
    std::string directory((std::istreambuf_iterator<char>(ended)), std::istreambuf_iterator<char>());
    fs::remove_all(prefix);
    return {run, directory};
}

std::string padded(const std::string& path) { return path + std::string(67 - path.size(), '\0'); }

TEST(InstallRecord, WhereEachRecordLeadsTheProcess)
{
    struct Case {
        const char* what;
        std::string record;
        int status;
        std::string out;
        std::string directory;
    } cases[] = {
        {"exact spelling", padded("C:\\Games\\Brumvel"), 3, title_line + "C:\n", "drive_c/Games/Brumvel"},
        {"another case", padded("C:\\GAMES\\BRUMVEL"), 3, title_line + "C:\n", "drive_c/Games/Brumvel"},
        // The drive is made current by joining the directories it keeps,
        // so they must be kept as spelled on disk.
        {"another drive in another case", padded("D:\\BRUMVEL"), 3, title_line + "D:\n", "dosdevices/d:/brumvel"},
        {"climbing above the root", padded("C:\\..\\..\\..\\Games"), 3, title_line + "C:\n", "drive_c/Games"},
        {"relative to the drive", padded("C:Games\\.\\Brumvel\\"), 3, title_line + "C:\n", "drive_c/Games/Brumvel"},
        {"a directory that is not there", padded("C:\\Games\\Other"), 0, title_line, "drive_c"},
        {"a drive that leads nowhere", padded("E:\\"), 0, title_line, "drive_c"},
        {"a drive not in the table", padded("Q:\\"), 0, title_line, "drive_c"},
        {"a lower-case drive letter", padded("c:\\Games"), 0, title_line, "drive_c"},
        {"one byte short", padded("C:\\Games").substr(0, 66), 0, title_line, "drive_c"},
        {"no terminator in the record", "C:\\" + std::string(64, 'A'), 0, title_line, "drive_c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [run, directory] = run_with_record(c.record);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(directory, c.directory);
    }
}

} // namespace
