#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "cd_drive.h"
#include "dosbox.h"
#include "drives.h"
#include "private_directory.h"
#include "host_files.h"
#include "scoped_variable.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

class PlayDrives : public InTempDirectory {};

TEST_F(PlayDrives, TheTableAsDosboxIsGivenIt)
{
    fs::create_directories(path("prefix/drive_c"));
    fs::create_directories(path("prefix/dosdevices/d:"));
    fs::create_directories(path("elsewhere"));
    fs::create_directory_symlink("../drive_c", path("prefix/dosdevices/c:"));
    fs::create_directory_symlink(path("elsewhere"), path("prefix/dosdevices/e:"));
    fs::create_directory_symlink(path("gone"), path("prefix/dosdevices/f:"));
    fs::create_directory_symlink("/", path("prefix/dosdevices/z:"));
    write_host_file(path("prefix/dosdevices/g:"), "a file");

    std::vector<Drive> drives = dosbox_drives(path("prefix"));
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].root, path("prefix/drive_c"));
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drives[2].letter, 'E');
    EXPECT_EQ(drives[2].root, path("elsewhere"));
    // Every letter of the table is taken, even one that leads nowhere.
    EXPECT_EQ(free_letter(path("prefix")), 'H');
    EXPECT_EQ(free_letter(path("none")), 'D');
}

TEST_F(PlayDrives, NamesDosboxKnowsByThemselves)
{
    fs::create_directories(path("GAMES/Brumvel"));
    fs::create_directories(path("games2"));
    fs::create_directories(path("Twin"));
    fs::create_directories(path("TWIN"));
    struct Case {
        std::vector<std::string> below;
        std::string why;
    } cases[] = {
        {{}, ""},
        {{"GAMES", "Brumvel"}, ""},
        {{"games2"}, ""},
        {{"A-B_C~1", "GAME.EXE", "{x}!#$&'", "()@^`"}, ""},
        {{"GAMES", "My Games"}, "\"My Games\" is not a DOS name"},
        {{"LONGNAME9"}, "\"LONGNAME9\" is not a DOS name"},
        {{"A.TEXT"}, "\"A.TEXT\" is not a DOS name"},
        {{"A.B.C"}, "\"A.B.C\" is not a DOS name"},
        {{"NAME."}, "\"NAME.\" is not a DOS name"},
        {{".X"}, "\".X\" is not a DOS name"},
        {{"caf\xC3\xA9"}, "\"caf\xC3\xA9\" is not a DOS name"},
        {{"50%"}, "\"50%\" is not a DOS name"},
        {{"A\"B"}, "\"A\"B\" is not a DOS name"},
        {{"Twin"}, "\"Twin\" differs only in case from another name beside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(unreachable_in_dosbox(directory, {'C', c.below}), c.why);
    }
}

// What DOSBox is given: relative names only, whatever the host paths are,
// the game's settings before our own, and a start-up batch that runs the
// command line between the halves of the errorlevel program.
TEST(PlayDosbox, TheRunsFilesAndArguments)
{
    DosboxRun run{{{'C', "/host/c drive"}, {'D', "/media/cd", Mount::Kind::cdrom}, {'E', "/dist"},
                   {'F', "/images/game disc.iso", Mount::Kind::image}},
                  {'E', {"GAMES", "BRUMVEL"}},
                  "GAME.COM nosound",
                  false,
                  {{"cpu", "cycles", "fixed 2000", "a:1"}, {"dosbox", "memsize", "8", "a:2"},
                   {"cpu", "core", "normal", "b:1"}},
                  "/home/user name/.dosbox/dosbox-0.74-3.conf"};
    EXPECT_EQ(own_letter(run.mounts), 'Y');
    EXPECT_EQ(dosbox_configuration(run), "# DOSBox's configuration for one run of brumvel-play, removed after it:\n"
                                         "# the game's settings, then the command's own.\n"
                                         "[cpu]\ncycles=fixed 2000\ncore=normal\n"
                                         "[dosbox]\nmemsize=8\n"
                                         "[mixer]\nnosound=true\n");
    EXPECT_EQ(start_up_batch(run, 'Y'), "@echo off\r\n"
                                        "mount C c > NUL\r\n"
                                        "mount D d -t cdrom > NUL\r\n"
                                        "mount E e > NUL\r\n"
                                        "imgmount F cd.iso -t iso > NUL\r\n"
                                        "E:\r\n"
                                        "cd \\GAMES\\BRUMVEL\r\n"
                                        "Y:\\ERRORLVL.COM\r\n"
                                        "call GAME.COM nosound\r\n"
                                        "Y:\\ERRORLVL.COM Y:\\ERRORLVL.TXT\r\n"
                                        "exit\r\n");
    EXPECT_EQ(dosbox_arguments(run, 'Y'),
              (std::vector<std::string>{"-conf", "user/dosbox-0.74-3.conf", "-conf", "dosbox.conf", "-noautoexec",
                                        "-c", "@mount Y run > NUL", "-c", "@Y:\\RUN.BAT", "-c", "exit"}));

    run.sound = true;
    run.settings.clear();
    run.user_configuration.clear();
    run.current = {'C', {}};
    EXPECT_EQ(dosbox_configuration(run).find('['), std::string::npos);
    EXPECT_NE(start_up_batch(run, 'Y').find("\r\nC:\r\nY:\\ERRORLVL.COM\r\n"), std::string::npos);
    EXPECT_EQ(dosbox_arguments(run, 'X')[1], "dosbox.conf");
}

// Our own drive takes the last letter that the run leaves, and there is
// none once every letter from A: to Y: is a mount.
TEST(PlayDosbox, OwnDriveLetter)
{
    std::vector<Mount> mounts;
    EXPECT_EQ(own_letter(mounts), 'Y');
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
        mounts.push_back({letter, "/"});
    }
    EXPECT_EQ(own_letter(mounts), 0);
    mounts.erase(mounts.begin() + 3);
    EXPECT_EQ(own_letter(mounts), 'D');
}

TEST(PlayDosbox, PrivateDirectoriesInAnAbsoluteTmpdir)
{
    struct Case {
        const char* tmpdir;  // null: unset
        std::string base;
    } cases[] = {
        {nullptr, "/tmp"},    {"", "/tmp"},     {"/var/tmp", "/var/tmp"}, {"/a b/\"c\" $d", "/a b/\"c\" $d"},
        {"relative", "/tmp"}, {"./x", "/tmp"},  {"/caf\xC3\xA9", "/caf\xC3\xA9"},
    };
    ScopedVariable tmpdir("TMPDIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir == nullptr ? "unset" : c.tmpdir);
        tmpdir.set(c.tmpdir);
        EXPECT_EQ(private_directory_base(), c.base);
    }
}

// What a killed run left in TMPDIR is removed by the next run, and only
// that: not a directory whose run (or a program of it) still holds its
// lock, not one made a moment ago, nor anything that is not a private
// directory.
TEST_F(PlayDrives, TheNextRunRemovesWhatAKilledRunLeft)
{
    ScopedVariable tmpdir("TMPDIR", directory.c_str());
    auto make = [&](const std::string& name, bool old) {
        fs::create_directories(path(name + "/c"));
        write_host_file(path(name + "/dosbox.conf"), "");
        if (old) {
            fs::last_write_time(path(name), fs::file_time_type::clock::now() - std::chrono::minutes(1));
        }
    };
    make("brumvel-play-KILLED", true);
    make("brumvel-play-LOCKED", true);
    make("brumvel-play-NEWONE", false);
    make("brumvel-play-toolong", true);
    make("elsewhere", true);
    fs::create_directory_symlink(path("elsewhere"), path("brumvel-play-LINKED"));
    int held = open(path("brumvel-play-LOCKED").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        PrivateDirectory run;
        ASSERT_FALSE(run.path.empty()) << run.error;
        EXPECT_FALSE(fs::exists(path("brumvel-play-KILLED")));
        for (const char* kept : {"brumvel-play-LOCKED", "brumvel-play-NEWONE", "brumvel-play-toolong",
                                 "elsewhere/dosbox.conf", "brumvel-play-LINKED"}) {
            EXPECT_TRUE(fs::exists(path(kept))) << kept;
        }
        // Its own is locked while it lives, for whoever looks next.
        int other = open(run.path.c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }
    close(held);
}

// The prefix the play command plays on: the user's when there is one,
// else its own, made once, whole, with drive C as Wine makes it.
TEST_F(PlayDrives, ThePrefixToPlayOn)
{
    fs::create_directories(path("home"));
    ScopedVariable home("HOME", path("home").c_str()), wineprefix("WINEPREFIX", nullptr),
        data("XDG_DATA_HOME", nullptr);
    PlayPrefix prefix;
    std::string error;

    wineprefix.set("relative/prefix");  // given, though it does not exist yet
    ASSERT_TRUE(choose_prefix(path("here"), prefix, error)) << error;
    EXPECT_EQ(prefix.path, path("here/relative/prefix"));
    EXPECT_TRUE(prefix.given);
    EXPECT_FALSE(prefix.made);
    wineprefix.set(nullptr);

    // Neither WINEPREFIX nor ~/.wine: the play command's own, in the data
    // directory, a relative XDG_DATA_HOME being no directory.
    data.set("relative/data");
    prefix = {};
    ASSERT_TRUE(choose_prefix(path("here"), prefix, error)) << error;
    const std::string own = path("home/.local/share/brumvel");
    EXPECT_EQ(prefix.path, own);
    EXPECT_FALSE(prefix.given);
    EXPECT_TRUE(prefix.made);
    EXPECT_TRUE(fs::is_directory(own + "/drive_c"));
    EXPECT_EQ(fs::read_symlink(own + "/dosdevices/c:"), "../drive_c");
    EXPECT_EQ(handover::drive_table_drives(own).size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(path("home/.local/share")), fs::directory_iterator()), 1)
        << "a temporary directory was left beside it";

    // Made once: then used as it is, even without its drive C.
    fs::remove(own + "/dosdevices/c:");
    prefix = {};
    ASSERT_TRUE(choose_prefix(path("here"), prefix, error)) << error;
    EXPECT_EQ(prefix.path, own);
    EXPECT_FALSE(prefix.made);
    EXPECT_FALSE(fs::exists(own + "/dosdevices/c:"));

    data.set(path("data"));
    prefix = {};
    ASSERT_TRUE(choose_prefix(path("here"), prefix, error)) << error;
    EXPECT_EQ(prefix.path, path("data/brumvel"));
    EXPECT_TRUE(prefix.made);

    // Wine's own prefix, once there is one, is the user's.
    fs::create_directories(path("home/.wine"));
    prefix = {};
    ASSERT_TRUE(choose_prefix(path("here"), prefix, error)) << error;
    EXPECT_EQ(prefix.path, path("home/.wine"));
    EXPECT_TRUE(prefix.given);

    fs::remove(path("home/.wine"));
    write_host_file(path("file"), "");
    data.set(path("file/data"));
    EXPECT_FALSE(choose_prefix(path("here"), prefix, error));
    EXPECT_NE(error.find("cannot make the drive table " + path("file/data/brumvel") + ": "), std::string::npos)
        << error;

    home.set(nullptr);
    data.set(nullptr);
    prefix = {};
    ASSERT_TRUE(choose_prefix(path("here"), prefix, error)) << error;
    EXPECT_EQ(prefix.path, "");
}

// A CD's file system is told by its type alone: a test cannot mount one.
TEST_F(PlayDrives, TheCdromDrive)
{
    EXPECT_TRUE(is_cd_file_system(0x9660));      // ISO 9660
    EXPECT_TRUE(is_cd_file_system(0x15013346));  // UDF
    for (long long other : {0xEF53LL, 0x01021994LL, 0x58465342LL, 0x6969LL, 0LL}) {  // ext4, tmpfs, XFS, NFS
        EXPECT_FALSE(is_cd_file_system(other)) << other;
    }
    EXPECT_FALSE(lies_on_cd(path("")));

    std::string image(32 * 1024, '\0');
    write_host_file(path("short.iso"), image + "\x01" "CD00");
    write_host_file(path("game.iso"), image + "\x01" "CD001\x01");
    write_host_file(path("other.iso"), image + "\x01" "XD001\x01");
    fs::create_directories(path("folder.iso"));
    EXPECT_EQ(not_an_iso_image(path("game.iso")), "");
    EXPECT_EQ(not_an_iso_image(path("short.iso")), path("short.iso") + " is not an ISO 9660 image");
    EXPECT_EQ(not_an_iso_image(path("other.iso")), path("other.iso") + " is not an ISO 9660 image");
    EXPECT_EQ(not_an_iso_image(path("folder.iso")), path("folder.iso") + " is not a regular file");
    EXPECT_EQ(not_an_iso_image(path("none.iso")), "cannot read " + path("none.iso") + ": No such file or directory");
}

} // namespace
