#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child.h"
#include "launcher_screens.h"
#include "record_bytes.h"
#include "scratch_drives.h"

namespace {

namespace fs = std::filesystem;

// The example script run as a user runs it, from the directory where it
// was started, with the game and the installer replaced by programs that
// write down where they ran.
class ExampleScript : public DriveTable {
protected:
    void arrange() override
    {
        fs::create_directories(drive('D', "Games/Brumvel"));
        fs::create_directories(path("start"));
        program("game", "echo game \"$@\" in \"$(pwd)\" >> \"$LOG\"\n");
        program("install", "echo install in \"$(pwd)\" >> \"$LOG\"\n");
    }

    void program(const std::string& name, const std::string& body) const
    {
        write_host_file(path(name), "#!/bin/sh\n" + body);
        fs::permissions(path(name), fs::perms::owner_all);
    }

    // A stand-in for the launcher that ends with each of statuses in turn,
    // leaving the drive state on 3 as the platform does.
    void fake_launcher(const std::string& statuses) const
    {
        write_host_file(path("statuses"), statuses);
        program("launcher", "status=$(head -n 1 \"" + path("statuses") + "\")\n"
                            "sed -i 1d \"" + path("statuses") + "\"\n"
                            "[ \"$status\" = 3 ] && printf '%s\\nD:\\\\Games\\\\Brumvel\\n' \"" +
                                drive('D', "Games/Brumvel") + "\" > \"$WINEPREFIX/dos-state\"\n"
                            "exit \"$status\"\n");
    }

    // environment runs last, to change the settings the script sees.
    ChildResult run_script(const std::string& launcher, const std::function<void()>& environment = {}) const
    {
        return run_in_child([this, launcher, environment] {
            enter(path("start"));
            if (environment) {
                environment();
            }
            setenv("BRUMVEL_LAUNCHER", launcher.c_str(), 1);
            setenv("BRUMVEL_GAME", path("game").c_str(), 1);
            setenv("BRUMVEL_INSTALL", path("install").c_str(), 1);
            setenv("LOG", path("log").c_str(), 1);
            execl("/bin/sh", "sh", EXAMPLE_SCRIPT, static_cast<char*>(nullptr));
        });
    }

    std::string log() const { return read_host_file(path("log")); }
};

TEST_F(ExampleScript, BranchesOnEveryStatus)
{
    const std::string start = " in " + path("start") + "\n";
    const std::string installed = " in " + drive('D', "Games/Brumvel") + "\n";
    struct Case {
        const char* statuses;
        int status;
        std::string log;
        std::string err;
    } cases[] = {
        {"0\n", 0, "", ""},
        {"1\n3\n", 0, "install" + start + "game" + installed, ""},
        {"2\n", 0, "game nosound" + start, ""},
        {"3\n", 0, "game" + installed, ""},
        {"7\n", 7, "", "brumvel.sh: the launcher failed\n"},
        {"5\n", 5, "", "brumvel.sh: the launcher ended with unknown status 5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statuses);
        fs::remove(path("log"));
        fs::remove(path("dos-state"));
        fake_launcher(c.statuses);
        ChildResult result = run_script(path("launcher"));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(ExampleScript, WithoutTheDriveStateTheGameIsNotStarted)
{
    program("launcher", "exit 3\n");
    ChildResult result = run_script(path("launcher"));
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(log(), "");
}

// The launcher and the script find the prefix by the same rule, whichever
// of the two settings names it.
TEST_F(ExampleScript, StartsTheInstalledGameInTheRecordedDirectory)
{
    write_install_record(drive('C'), install_record("D:\\GAMES\\BRUMVEL"));
    fs::create_directories(path("home"));
    fs::create_directory_symlink(directory, path("home/.wine"));
    struct Case {
        const char* what;
        const char* prefix;  // null: unset; "*": the table's
        const char* home;    // null: unset; "*": the one that holds the table
    } cases[] = {
        {"WINEPREFIX", "*", "*"},
        {"WINEPREFIX without HOME", "*", nullptr},
        {"WINEPREFIX empty", "", "*"},
        {"HOME alone", nullptr, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path("log"));
        fs::remove(path("dos-state"));
        ChildResult result = run_script(LAUNCHER_BINARY, [this, c] {
            auto setting = [](const char* value, const std::string& ours) {
                return value != nullptr && *value == '*' ? ours.c_str() : value;
            };
            set_variable("WINEPREFIX", setting(c.prefix, directory));
            set_variable("HOME", setting(c.home, path("home")));
        });
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(log(), "game in " + drive('D', "Games/Brumvel") + "\n");
        EXPECT_EQ(result.out, title_line + "D:\n");
    }
}

} // namespace
