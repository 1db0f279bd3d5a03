// The tests' installers that leave no record (tests/dos), run in the real
// DOSBox, headless, on a drive C of the test's own: drive C compared
// before and after each tells where it installed the second game, or says
// that it cannot; the record written for it leads to where the game then
// runs. Skipped without DOSBox.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "drive_table.h"
#include "host_files.h"
#include "install_record.h"
#include "installed_directory.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace play;

class Installers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v dosbox >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "needs DOSBox (the Debian package dosbox)";
        }
        fs::create_directories(path("prefix/drive_c"));
        fs::create_directories(path("prefix/dosdevices"));
        fs::create_directory_symlink("../drive_c", path("prefix/dosdevices/c:"));
        fs::create_directories(path("home"));
    }

    std::string path(const std::string& name) const { return scratch.path(name); }
    std::string drive_c() const { return path("prefix/drive_c"); }

    // DOSBox with drive C and the tests' distribution as D:, running the
    // commands in turn and then leaving.
    void in_dosbox(const std::vector<std::string>& commands) const
    {
        std::vector<std::string> words = {"dosbox", "-c", "mount c " + drive_c(), "-c",
                                          std::string("mount d ") + TEST_DISTRIBUTION};
        for (const std::string& command : commands) {
            words.insert(words.end(), {"-c", command});
        }
        words.insert(words.end(), {"-c", "exit"});
        ChildResult run = run_in_child([&] {
            setenv("HOME", path("home").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::vector<char*> argv;
            for (const std::string& word : words) {
                argv.push_back(const_cast<char*>(word.c_str()));
            }
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            std::_Exit(127);
        });
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // The directory to record after the installer, or the message why
    // there is none.
    std::string installed_by(const std::string& installer)
    {
        Result<DriveSnapshot> before = snapshot_drive(drive_c());
        EXPECT_TRUE(before);
        in_dosbox({"d:", installer});
        Result<DriveSnapshot> after = snapshot_drive(drive_c());
        EXPECT_TRUE(after);
        if (!before || !after) {
            return "";
        }
        Result<std::string> directory = directory_to_record({}, *before, *after, "OTHER.COM");
        return directory ? *directory : directory.failure().message.text();
    }

    ScratchDirectory scratch{"installers"};
};

TEST_F(Installers, IntoANewDirectoryAtTheTop)
{
    EXPECT_EQ(installed_by("INSTTOP.COM"), "C:\\MYGAME");
}

TEST_F(Installers, UnderADirectoryThatWasThere)
{
    fs::create_directories(drive_c() + "/GAMES/BRUMVEL");
    EXPECT_EQ(installed_by("INSTSUB.COM"), "C:\\GAMES\\NEW");
}

TEST_F(Installers, IntoTwoDirectoriesItCannotBeTold)
{
    EXPECT_EQ(installed_by("INSTTWO.COM"),
              "the installer left no install record, and where it installed the game cannot be told: the game's "
              "program OTHER.COM is in C:\\ONE, C:\\TWO; name the game's directory with a line \"installs-to = "
              "C:\\DIR\" in the game's settings");
}

// The record made for what was told leads the launcher where the second
// game runs and writes its own marker, not the demo game's.
TEST_F(Installers, TheRecordLeadsToTheInstalledGame)
{
    std::string directory = installed_by("INSTSUB.COM");
    std::vector<handover::Drive> drives = handover::drive_table_drives(path("prefix"));
    Result<> recorded = record_installation(drives, directory, {});
    ASSERT_TRUE(recorded) << recorded.failure().message.text();
    std::optional<std::string> path_read = handover::read_install_record(drive_c());
    ASSERT_EQ(path_read, "C:\\GAMES\\NEW");
    EXPECT_EQ(handover::install_record_directory(drives, {}, *path_read), drive_c() + "/GAMES/NEW");
    in_dosbox({"c:", "cd " + *path_read, "OTHER.COM"});
    EXPECT_EQ(read_host_file(drive_c() + "/OTHER.TXT"), "C:\\GAMES\\NEW\r\n\r\n");
    EXPECT_FALSE(fs::exists(drive_c() + "/PLAYED.TXT"));
}

} // namespace
