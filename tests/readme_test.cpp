// The README's drive set-up and its install record written by hand, taken
// from README.md as they stand and run by a shell in a scratch home,
// followed by the launcher in the game's distribution directory: the
// record must end the launcher with status 3 in the game's directory,
// whether or not Wine made ~/.wine first.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child.h"
#include "launcher_screens.h"
#include "host_files.h"

namespace {

namespace fs = std::filesystem;

// The sh block after the README's marker, indented as a list item's or not.
std::string block_after(const std::string& marker)
{
    std::ifstream readme(README_FILE);
    std::string line, block, indent;
    bool marked = false, inside = false;
    while (std::getline(readme, line)) {
        if (!marked) {
            std::size_t at = line.find("<!-- " + marker);
            marked = at != std::string::npos && line.find_first_not_of(' ') == at;
            indent = line.substr(0, at);
        } else if (!inside) {
            inside = line == indent + "```sh";
        } else if (line == indent + "```") {
            return block;
        } else {
            block += (line.starts_with(indent) ? line.substr(indent.size()) : line) + "\n";
        }
    }
    return "";
}

// A prefix as Wine makes it: drive C a link to drive_c, Z the whole disk.
void wine_prefix(const fs::path& home)
{
    fs::create_directories(home / ".wine/drive_c/windows");
    fs::create_directories(home / ".wine/dosdevices");
    fs::create_directory_symlink("../drive_c", home / ".wine/dosdevices/c:");
    fs::create_directory_symlink("/", home / ".wine/dosdevices/z:");
}

class ReadmeDriveSetup : public InTempDirectory {};

TEST_F(ReadmeDriveSetup, TheRecordItWritesEndsTheLauncherWithThree)
{
    const std::string drives = block_after("drive set-up"), record = block_after("install record by hand");
    ASSERT_FALSE(drives.empty()) << "no drive set-up block in " README_FILE;
    ASSERT_FALSE(record.empty()) << "no block of the install record by hand in " README_FILE;
    const std::string setup = drives + record;
    struct Case {
        const char* name;
        const char* shell;
        bool wine;  // Wine made ~/.wine before
        int runs;   // the block pasted this many times
    } cases[] = {
        {"sh, no ~/.wine", "/bin/sh", false, 1},
        {"sh, Wine's ~/.wine", "/bin/sh", true, 1},
        {"bash, no ~/.wine", "/bin/bash", false, 1},
        {"bash, Wine's ~/.wine", "/bin/bash", true, 1},
        {"sh, pasted again", "/bin/sh", true, 2},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = path("home-" + std::to_string(++serial));
        const fs::path distribution = home / "cdrom";
        fs::create_directories(distribution);
        write_host_file(distribution / "readme.txt", "readme\n");
        write_host_file(distribution / "bootdisk.txt", "bootdisk\n");
        if (c.wine) {
            wine_prefix(home);
        }
        std::string script;
        for (int run = 0; run < c.runs; ++run) {
            script += setup;
        }
        script += "cd '" + distribution.string() + "' && exec '" LAUNCHER_BINARY "'\n";

        ChildResult result = run_in_child([&] {
            setenv("HOME", home.c_str(), 1);
            unsetenv("WINEPREFIX");
            execl(c.shell, c.shell, "-eu", "-c", script.c_str(), static_cast<char*>(nullptr));
        });
        EXPECT_EQ(result.status, 3) << result.err;
        EXPECT_EQ(result.out, title_line + "C:\n");
        const fs::path prefix = home / ".local/share/brumvel";
        std::ifstream state(prefix / "dos-state");
        std::string first;
        std::getline(state, first);
        EXPECT_EQ(first, fs::canonical(prefix / "drive_c/GAMES/BRUMVEL").string());
        // The layout that brumvel-play makes; run again, ln -sfn replaced
        // the entry instead of linking inside it.
        EXPECT_EQ(fs::read_symlink(prefix / "dosdevices/c:"), "../drive_c");
        EXPECT_FALSE(fs::exists(fs::symlink_status(prefix / "drive_c/drive_c")));
        if (c.wine) {
            EXPECT_EQ(fs::read_symlink(home / ".wine/dosdevices/c:"), "../drive_c");
            EXPECT_EQ(fs::read_symlink(home / ".wine/dosdevices/z:"), "/");
        }
    }
}

} // namespace
