// The play command's whole runs (play_fixture.h): the cycle of install and
// play, the command line, the CD-ROM drive, failures, signals, long paths,
// Wine, and what the environment may hold.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "play_fixture.h"
#include "xvfb.h"

namespace {

using namespace play_test;
using namespace std::chrono_literals;
using namespace std::string_literals;

// The whole cycle, with drive C's host directory named in ways that no
// word splitting or quoting may touch.
class PlayCycle : public PlayInDosbox, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayCycle, InstallsThenPlaysAndNextTimeGoesStraightIntoTheGame)
{
    use_drive_c(GetParam());
    EXPECT_EQ(run_with_keys("I"), 0) << terminal->screen_text();
    EXPECT_TRUE(session::terminal_given_back(*terminal));
    // The terminal holds the launcher's screens and the command's own lines
    // alone (the set-up's answers before the installer, on DOSBox's
    // defaults); DOSBox's chatter, from both runs, is in the log.
    EXPECT_NE(own_lines().find("brumvel-play: What to tell the game's set-up program:\n"
                               "  Sound card:  Sound Blaster 16, port 220, IRQ 7, DMA 1, high DMA 5\n"
                               "  Music:       Sound Blaster 16 (or AdLib)\n"
                               "  Gravis Ultrasound: none (DOSBox's is off)\n"),
              std::string::npos)
        << own_lines();
    for (const char* chatter : {"DOSBox version", "DOSBox Team", "CONFIG:", "SHELL:", "ALSA", "MIDI:", "fullscreen"}) {
        EXPECT_EQ(terminal->output().find(chatter), std::string::npos) << chatter << " in\n" << terminal->output();
    }
    for (const char* line : {"\nDOSBox version 0.74", "\nCONFIG:Loading primary settings from config file dosbox.conf\n",
                             "\nSHELL:Redirect output to NUL\n"}) {
        EXPECT_NE(log().find(line), std::string::npos) << line << " not in\n" << log();
    }
    EXPECT_EQ(read(drive_c / "GAMES/BRUMVEL/GAME.COM"), read(distribution / "GAME.COM"));
    EXPECT_EQ(read(drive_c / "BRUMVEL.DIR"), install_record("C:\\GAMES\\BRUMVEL"));
    EXPECT_EQ(played(), installed_marker);

    fs::remove(drive_c / "PLAYED.TXT");
    PtyTerminal& t = start();
    EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << t.screen_text();
    EXPECT_FALSE(t.output().find("\x1b[?1049h") != std::string::npos) << "the menu was shown";
    EXPECT_EQ(played(), installed_marker);
}

INSTANTIATE_TEST_SUITE_P(DriveC, PlayCycle,
                         ::testing::Values("drive_c", "drive c", "dr\xC3\xAEve \xE9", "it's \"c\" $HOME *"));

// The game without an installation runs in the distribution directory: on
// its own drive when DOSBox can reach it there, else on a letter of its own.
TEST_F(PlayInDosbox, WithoutSoundInTheDistributionDirectory)
{
    struct Case {
        std::string where;  // below the scratch directory
        std::string directory;
    } cases[] = {
        {"dist", "D:\\"},
        {"drive_c/CD/BRUMVEL", "C:\\CD\\BRUMVEL"},
        {"drive_c/Brumvel CD", "D:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        use_distribution(root / c.where);
        EXPECT_EQ(run_with_keys("P"), 0) << terminal->screen_text();
        EXPECT_EQ(played(), c.directory + "\r\n nosound\r\n");
    }
}

// Ways out that never start DOSBox: the launcher's own, with its message
// left on the screen, and Ctrl-C, which is the launcher's Ctrl-Break and
// not the play command's.
TEST_F(PlayCommand, EndsAsTheLauncherEnds)
{
    fs::remove(distribution / "readme.txt");
    struct Case {
        std::string keys;
        int status;
        std::string screen;
    } cases[] = {
        {"E", 0, ""},
        {"\x03", 0, ""},
        {"R", 7, "  ERROR Opening <README.TXT>!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(run_with_keys(c.keys), c.status);
        if (!c.screen.empty()) {
            EXPECT_NE(terminal->screen_text().find(c.screen), std::string::npos) << terminal->screen_text();
        }
        EXPECT_TRUE(session::terminal_given_back(*terminal));
        EXPECT_FALSE(fs::exists(drive_c / "PLAYED.TXT"));
    }
}

// Each before the menu, with its message alone on the terminal: the bytes
// of a file in it escaped, so that a game's settings file can neither
// clear the screen nor retitle the terminal.
TEST_F(PlayCommand, RefusesToStartWithoutWhatItNeeds)
{
    const std::string config = (root / "config/brumvel/brumvel-play.conf").string();
    struct Case {
        std::string settings;  // empty: none
        std::string path;      // empty: the stand-in's
        int status;
        std::string message;
    } cases[] = {
        {"install = INSTALL.COM\ngame = GAME.COM\n", "/nonexistent", 127,
         "brumvel-play: dosbox is not on PATH: install the Debian package dosbox"},
        {"emulator = wine\ninstall = I\ngame = G\n", "/nonexistent", 127,
         "brumvel-play: wine is not on PATH: install the Debian package wine"},
        {"install = INSTALL.COM\ngame GAME.COM\n", "", 1,
         "brumvel-play: brumvel-play.conf:2: not a \"key = value\" line"},
        {"", "", 1,
         "brumvel-play: no brumvel-play.conf and no " + config +
             ": start brumvel-play in the game's distribution directory, or name the game's commands in " + config},
        {"install = INSTALL.COM\n", "", 1,
         "brumvel-play: no \"game\" line in brumvel-play.conf"},
        {"\x1b[2J\x1b]0;owned\x07install = I\r\ngame = G\n", "", 1,
         "brumvel-play: brumvel-play.conf:1: unknown key \"\\x1b[2J\\x1b]0;owned\\x07install\""},
        {"install = I\ngame = G\0\x1b[31m\n"s, "", 1,
         "brumvel-play: brumvel-play.conf:2: the value of \"game\" holds a control character: \"G\\0\\x1b[31m\""},
        {"install = I\ngame = G\ndosbox.cpu.cyclez = max\n", "", 1,
         "brumvel-play: brumvel-play.conf:3: DOSBox has no setting \"cyclez\" in section [cpu]"},
        {"install = I\ngame = G\ncdrom = NONE.ISO\n", "", 1,
         "brumvel-play: brumvel-play.conf:3: cannot read " + (distribution / "NONE.ISO").string() +
             ": No such file or directory"},
        {"install = I\ngame = G\ncdrom = readme.txt\n", "", 1,
         "brumvel-play: brumvel-play.conf:3: " + (distribution / "readme.txt").string() +
             " is not an ISO 9660 image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove(distribution / "brumvel-play.conf");
        if (!c.settings.empty()) {
            use_settings(c.settings);
        }
        extra_environment = {"PATH=" + (c.path.empty() ? path : c.path)};
        PtyTerminal& t = start();
        EXPECT_EQ(t.wait_exit(), c.status);
        EXPECT_EQ(t.output(), c.message + "\r\n");
        EXPECT_TRUE(session::terminal_given_back(t));
    }
}

// A prefix that the user gave without drive C is named before the menu,
// not once I is pressed.
TEST_F(PlayCommand, AMissingDriveCIsNamedBeforeTheMenu)
{
    fs::remove(root / "prefix/dosdevices/c:");
    PtyTerminal& t = start();
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_EQ(t.output(), "brumvel-play: the drive table " + (root / "prefix").string() +
                              " has no drive C:, where installers install and leave their record: make " +
                              (root / "prefix/dosdevices/c:").string() + " a directory or a link to one\r\n");
}

// The conventions of a command: help on standard output, the version, each
// long option also by a unique abbreviation, and anything else unknown a
// usage fault. The directory given is where the
// launcher runs and the settings are read.
TEST_F(PlayCommand, TheCommandLine)
{
    const std::string usage = "usage: brumvel-play [DIRECTORY | IMAGE]\n";
    struct Case {
        std::string arguments;
        int status;
        std::string output, error;  // their first line
    } cases[] = {
        {"--help", 0, usage, ""},
        {"--he", 0, usage, ""},
        {"--version", 0, "brumvel-play " BRUMVEL_VERSION "\n", ""},
        {"--v", 0, "brumvel-play " BRUMVEL_VERSION "\n", ""},
        {"--help=yes", 2, "", "brumvel-play: the option --help takes no argument\n"},
        {"-xV", 2, "", "brumvel-play: unknown option -x\n"},
        {"-- --help", 1, "", "brumvel-play: cannot open the distribution directory --help: No such file or directory\n"},
        {"--frobnicate", 2, "", "brumvel-play: unknown option --frobnicate\n"},
        {"-x", 2, "", "brumvel-play: unknown option -x\n"},
        {"one two", 2, "", "brumvel-play: one directory or image only, not also two\n"},
        {"''", 2, "", "brumvel-play: the directory is an empty name\n"},
        {"-- /nonexistent", 1, "", "brumvel-play: cannot open the distribution directory /nonexistent: "
                                   "No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string out = (root / "out").string(), err = (root / "err").string();
        int status = std::system((std::string(PLAY_BINARY) + " " + c.arguments + " >" + out + " 2>" + err).c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(read(out).substr(0, read(out).find('\n') + 1), c.output);
        EXPECT_EQ(read(err).substr(0, read(err).find('\n') + 1), c.error);
        if (c.status == 2) {
            EXPECT_NE(read(err).find("\n" + usage), std::string::npos) << read(err);
        }
    }

    working_directory = root;
    fs::remove(distribution / "readme.txt");
    PtyTerminal& t = start({distribution.string()});
    EXPECT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
    t.send("R");
    EXPECT_EQ(t.wait_exit(), 7);  // the launcher's, in the distribution directory
    EXPECT_NE(t.screen_text().find("  ERROR Opening <README.TXT>!"), std::string::npos) << t.screen_text();
}

TEST_F(PlayCommand, AGameDirectoryDosboxCannotReachIsNamed)
{
    fs::create_directories(drive_c / "My Games");
    write(drive_c / "My Games/GAME.COM", "");
    install_by_hand("C:\\My Games");
    PtyTerminal& t = start();
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(t.output().find("\r\nbrumvel-play: DOSBox cannot reach the game's directory C:\\My Games: "
                              "\"My Games\" is not a DOS name\r\n"),
              std::string::npos)
        << t.output();
}

// A signal that ends the play command while DOSBox runs ends DOSBox first,
// and the private directory goes with it (TearDown looks). The signal
// comes once the demo's game is running (it has written PLAYED.TXT and
// shows its screen for five seconds), past DOSBox's start.
TEST_F(PlayInDosbox, ASignalEndsDosboxAndLeavesNothingBehind)
{
    fs::create_directories(drive_c / "GAMES/BRUMVEL");
    fs::copy_file(fs::path(DEMO_DIRECTORY) / "GAME.COM", drive_c / "GAMES/BRUMVEL/GAME.COM");
    install_by_hand("C:\\GAMES\\BRUMVEL");
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove(drive_c / "PLAYED.TXT");
        PtyTerminal& t = start();
        ASSERT_TRUE(t.wait_for([&](const PtyTerminal&) { return fs::exists(drive_c / "PLAYED.TXT"); }, RUN_WAIT))
            << t.screen_text();
        EXPECT_FALSE(fs::is_empty(root / "tmp"));
        auto sent = std::chrono::steady_clock::now();
        t.kill(signal);
        EXPECT_EQ(t.wait_exit(RUN_WAIT), 128 + signal);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 4s) << "DOSBox ended only with the game";
    }
}

// What a shell command prints on its standard output.
std::string printed_by(const std::string& command)
{
    std::string said;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            said += buffer;
        }
        pclose(pipe);
    }
    return said;
}

// The name of the configuration file that the installed DOSBox reads for
// the user, as it says it when asked with a HOME of its own.
std::string dosbox_configuration_name(const fs::path& scratch)
{
    fs::create_directories(scratch);
    std::string said = printed_by("HOME='" + scratch.string() + "' dosbox -printconf 2>/dev/null");
    fs::remove_all(scratch);
    return said.substr(said.rfind('/') + 1, said.find_last_not_of("\n") - said.rfind('/'));
}

// DOSBox's settings, each reaching DOSBox in its turn: the user's own
// DOSBox file (its autoexec never run), the game's file over it, the
// user's settings file over that. A game that counts its loop passes in a
// timer tick (SPEED.COM) moves with the cycles a hundredfold.
TEST_F(PlayInDosbox, DosboxSettingsInTheirOrder)
{
    const fs::path dosbox_file = root / "home/.dosbox" / dosbox_configuration_name(root / "name");
    write(dosbox_file, "[cpu]\ncycles=fixed 2000\n[autoexec]\nmount c " + drive_c.string() +
                           "\necho autoexec > c:\\AUTOEXEC.TXT\n");
    const std::string game = "install = INSTALL.COM\ngame = SPEED.COM\n";
    auto speed = [&] {
        fs::remove(drive_c / "SPEED.TXT");
        EXPECT_EQ(run_with_keys("P"), 0) << terminal->screen_text();
        return std::atol(read(drive_c / "SPEED.TXT").c_str());
    };
    use_settings(game);
    long users_dosbox = speed();
    use_settings(game + "dosbox.cpu.cycles = fixed 200000\n");
    long games = speed();
    use_user_settings("dosbox.CPU.cycles = fixed 2000\n");
    long users = speed();
    EXPECT_GT(users_dosbox, 0);
    EXPECT_GT(games, 20 * users_dosbox) << users_dosbox << " passes a tick, then " << games;
    EXPECT_GT(games, 20 * users) << games << " passes a tick, then " << users;
    EXPECT_FALSE(fs::exists(drive_c / "AUTOEXEC.TXT")) << "the user's autoexec ran";
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "home/.dosbox"), fs::directory_iterator()), 1);
    fs::remove_all(root / "home/.dosbox");
}

// Installers of CD games ask MSCDEX whether their drive is a CD-ROM drive
// (CDSETUP.COM installs only then, and says from which letter): from a
// distribution that the settings call a CD, and from a CD image, it
// installs; from a plain directory it refuses, and the command says so and
// comes back to the menu. The CD has no settings of its own: the user's
// file names its commands, in the CD's section.
TEST_F(PlayInDosbox, ACdromDriveForTheInstaller)
{
    fs::copy_file(CD_IMAGE, distribution / "BRUMVEL.ISO");
    struct Case {
        std::string cdrom;  // the setting
        bool installed;
    } cases[] = {
        {"yes", true},
        {"no", false},
        {"BRUMVEL.ISO", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cdrom);
        if (c.cdrom == "BRUMVEL.ISO") {
            fs::remove(distribution / "CDSETUP.COM");  // on the image alone
        }
        fs::remove(drive_c / "CDROM.TXT");
        fs::remove(distribution / "brumvel-play.conf");
        use_user_settings("install = NOTHERE.COM\n[" + distribution.string() + "]\n"
                          "install = CDSETUP.COM\ngame = GAME.COM\ncdrom = " + c.cdrom + "\n");
        // Either way the message waits for Enter: the installer that ran
        // copied no game, so no record can be written for it.
        EXPECT_EQ(install_and_come_back(true), 0);
        EXPECT_EQ(fs::exists(drive_c / "CDROM.TXT") ? read(drive_c / "CDROM.TXT") : "", c.installed ? "D" : "");
        EXPECT_EQ(own_lines().find("brumvel-play: the installer ended with errorlevel 2") != std::string::npos,
                  !c.installed)
            << own_lines();
    }
}

// Whatever fails is said: a DOS program's failure with what it left on
// DOSBox's screen, its own words (here in colour, as installers wrote
// them), and none of DOSBox's log; DOSBox's own with the log's last lines
// that say something, and where it is. An installer's failure is said
// before the menu comes back, the game's with the command's status.
TEST_F(PlayInDosbox, EveryFailureIsSaid)
{
    const std::string screen = "brumvel-play: DOSBox's screen at the end:\n";
    use_settings("install = NOSPACE.COM\ngame = GAME.COM\n");
    EXPECT_EQ(install_and_come_back(true), 0);
    EXPECT_NE(own_lines().find("brumvel-play: the installer ended with errorlevel 3\n" + screen +
                               "  Not enough disk space!\nbrumvel-play: press Enter to go back to the menu\n"),
              std::string::npos)
        << own_lines();

    struct Case {
        std::string settings;
        std::vector<std::string> environment;
        int status;
        std::string message;  // the end of the output
    } cases[] = {
        {"install = I\ngame = EXITWITH.COM 5\nnosound =\n", {}, 5, "brumvel-play: the game ended with errorlevel 5\n"},
        {"install = I\ngame = NOSUCH.EXE\n", {}, 127,
         "brumvel-play: the game's command line ran no program: DOS found none named \"NOSUCH.EXE\" in D:\\\n" +
             screen + "  Illegal command: NOSUCH.EXE.\n"},
        {"install = I\ngame = GAME.COM\n", {"SDL_VIDEODRIVER=no-such-driver"}, 1,
         "brumvel-play: DOSBox failed: Can't init SDL No available video device\n"
         "brumvel-play: DOSBox's last lines, from " + (root / "state/brumvel/dosbox.log").string() + ":\n"
         "  Exit to error: Can't init SDL No available video device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        use_settings(c.settings);
        extra_environment = c.environment;
        EXPECT_EQ(run_with_keys("P"), c.status);
        EXPECT_TRUE(own_lines().ends_with(c.message)) << own_lines();
    }
    for (const char* chatter : {"ALSA", "MIDI:", "SHELL:", "CONFIG:", "DOSBox version"}) {
        EXPECT_EQ(own_lines().find(chatter), std::string::npos) << chatter << " in\n" << own_lines();
    }

    // Without a log of the session's, where the state directory is a file,
    // the run keeps DOSBox's lines while it lasts: a failure is still one.
    write(root / "state-file", "");
    extra_environment = {"SDL_VIDEODRIVER=no-such-driver", "XDG_STATE_HOME=" + (root / "state-file").string()};
    EXPECT_EQ(run_with_keys("P"), 1);
    EXPECT_NE(own_lines().find(": DOSBox's messages are kept only while it runs\n"), std::string::npos) << own_lines();
    EXPECT_NE(own_lines().find("brumvel-play: DOSBox failed: Can't init SDL"), std::string::npos) << own_lines();
    EXPECT_NE(own_lines().find("brumvel-play: DOSBox's last lines:\n  "), std::string::npos) << own_lines();
}

// A batch file that ran is a program that ran, though it runs none but the
// shell's own commands: the installer copies the game and its record, and
// the game writes a file. Its errorlevel is 0 unless a program in it ends
// with another. The name may leave out the extension.
TEST_F(PlayInDosbox, ABatchFileIsAProgram)
{
    write(distribution / "INST.BAT", "md C:\\GAMES\r\nmd C:\\GAMES\\BRUMVEL\r\ncopy PLAY.BAT C:\\GAMES\\BRUMVEL\r\n"
                                     "copy RECORD.DIR C:\\BRUMVEL.DIR\r\n");
    write(distribution / "PLAY.BAT", "echo played> C:\\PLAYED.TXT\r\n");
    write(distribution / "RECORD.DIR", install_record("C:\\GAMES\\BRUMVEL"));
    for (const char* names : {"install = INST.BAT\ngame = PLAY.BAT\n", "install = inst\ngame = play\n"}) {
        SCOPED_TRACE(names);
        fs::remove_all(drive_c / "GAMES");
        fs::remove(drive_c / "BRUMVEL.DIR");
        fs::remove(drive_c / "PLAYED.TXT");
        use_settings(names);
        PtyTerminal& t = start();
        ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
        t.send("I");
        EXPECT_TRUE(t.wait_for([&](const PtyTerminal& p) { return fs::exists(drive_c / "PLAYED.TXT") ||
                                                                  p.output().ends_with("menu\r\n"); }, RUN_WAIT));
        EXPECT_EQ(played(), "played\r\n") << own_lines();
        EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << own_lines();
        EXPECT_EQ(read(drive_c / "BRUMVEL.DIR"), install_record("C:\\GAMES\\BRUMVEL"));
    }

    fs::remove(drive_c / "BRUMVEL.DIR");
    write(distribution / "FAILS.BAT", "EXITWITH.COM 4\r\necho done\r\n");
    use_settings("install = FAILS.BAT\ngame = GAME.COM\n");
    EXPECT_EQ(install_and_come_back(true), 0);
    EXPECT_NE(own_lines().find("brumvel-play: the installer ended with errorlevel 4\n"
                               "brumvel-play: DOSBox's screen at the end:\n  done\n"),
              std::string::npos)
        << own_lines();
}

// On a text console DOSBox would draw its picture as text art into its log
// and take no keys: with no display and no SDL driver named, it is not
// started, and the player is told what to do.
TEST_F(PlayInDosbox, WithoutADisplayDosboxIsNotStarted)
{
    extra_environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
    EXPECT_EQ(run_with_keys("P"), 1);
    EXPECT_NE(own_lines().find("brumvel-play: DOSBox has no display to show the game on: DISPLAY, WAYLAND_DISPLAY "
                               "and SDL_VIDEODRIVER are unset."),
              std::string::npos)
        << own_lines();
    EXPECT_FALSE(fs::exists(root / "state/brumvel/dosbox.log")) << "DOSBox ran";
}

// The demo as the package installs it, read-only, for a user who has no
// drive table: the play command makes its own, says where, and the whole
// cycle plays on it, the game's screen shown for a few seconds.
TEST_F(PlayInDosbox, ThePackagesDemoOnAFreshAccount)
{
    fs::path demo = root / "usr/share/brumvel/demo";
    install_read_only(DEMO_DIRECTORY, demo);
    const fs::path home = use_fresh_account();
    working_directory = home;
    PtyTerminal& t = start({demo.string()});
    ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
    t.send("I");
    EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << t.screen_text();
    const fs::path prefix = game_table(home / ".local/share/brumvel");
    EXPECT_EQ(prefix.filename().string().substr(0, 5), "demo-");
    EXPECT_EQ(own_lines().find("brumvel-play: made a drive table for this game, with drive C: in " +
                               (prefix / "drive_c").string() + "\n"),
              0u)
        << own_lines();
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices/c:"), "../drive_c");
    EXPECT_EQ(read(prefix / "drive_c/PLAYED.TXT"), installed_marker);
    EXPECT_TRUE(fs::exists(home / ".local/state/brumvel/dosbox.log"));
    EXPECT_FALSE(fs::exists(home / ".dosbox"));
}

// DOSBox 0.74 overruns a buffer on a mount's path of 239 bytes and more
// and on a configuration's of 460, and holds its start-up batch in 4 KiB:
// no limit is reached with a TMPDIR near the longest path there can be, a
// HOME past 460 bytes with the user's DOSBox file in it, and every letter
// a mount. What is handed to a program is DOS's command tail, 126 bytes
// at most.
TEST_F(PlayInDosbox, LongPathsAndEveryDriveLetter)
{
    fs::path tmp = root / "tmp";
    while (tmp.string().size() < 3800) {
        tmp /= std::string(200, 't');
    }
    fs::create_directories(tmp);
    fs::path drives = root / std::string(240, 'd');
    for (char letter : std::string("abefghijklmnopqrstuvwx")) {  // with c:, all but d: (the distribution's) and y: (ours)
        fs::create_directories(drives / std::string(1, letter));
        fs::create_directory_symlink(drives / std::string(1, letter),
                                     root / "prefix/dosdevices" / (std::string(1, letter) + ":"));
    }
    fs::path home = root / std::string(240, 'h') / std::string(240, 'h');
    write(home / ".dosbox" / dosbox_configuration_name(root / "name"), "[dosbox]\nmemsize=8\n");
    const std::string arguments(125, 'x');
    use_settings("install = INSTALL.COM\ngame = GAME.COM " + arguments + "\nnosound =\n");
    extra_environment = {"TMPDIR=" + tmp.string(), "HOME=" + home.string()};
    EXPECT_EQ(run_with_keys("P"), 0) << own_lines();
    EXPECT_EQ(played(), "D:\\\r\n " + arguments + "\r\n");
    EXPECT_NE(log().find("CONFIG:Loading primary settings from config file user/"), std::string::npos) << log();
    EXPECT_TRUE(fs::is_empty(tmp));

    // One drive more, and no letter is left for the command's own.
    fs::create_directory_symlink(drives / "a", root / "prefix/dosdevices/y:");
    EXPECT_EQ(run_with_keys("P"), 1);
    EXPECT_NE(own_lines().find("brumvel-play: DOSBox has no drive letter left for brumvel-play's own drive"),
              std::string::npos)
        << own_lines();
    fs::remove_all(root / "tmp" / std::string(200, 't'));
}

TEST_F(PlayCommand, FindsTheLauncherBesideItself)
{
    fs::create_directories(root / "bin");
    fs::copy_file(PLAY_BINARY, root / "bin/brumvel-play");
    write_program(root / "bin/brumvel", "#!/bin/sh\necho launcher beside >&2\nexit 0\n");
    extra_environment = {"BRUMVEL_LAUNCHER="};
    PtyTerminal& t = start({}, (root / "bin/brumvel-play").string());
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(0), "launcher beside");
}

// A launcher killed while the terminal is in its modes cannot put them back:
// the play command does.
TEST_F(PlayCommand, ALauncherKilledGetsTheTerminalsModesBack)
{
    write_program(root / "bin/brumvel", "#!/bin/sh\nstty raw -echo -icanon\nkill -KILL $$\n");
    extra_environment = {"BRUMVEL_LAUNCHER=" + (root / "bin/brumvel").string()};
    PtyTerminal& t = start();
    EXPECT_EQ(t.wait_exit(), 128 + SIGKILL);
    EXPECT_TRUE(t.modes_as_found());
}

// The Wine route, with a stand-in for wine that writes down where it ran,
// with which prefix and which words, and plays the installer's part.
TEST_F(PlayCommand, WineRunsTheCommandsOnTheLaunchersPrefix)
{
    write_program(root / "bin/wine", "#!/bin/sh\n"
                                     "printf '%s|' \"$(pwd -P)\" \"$WINEPREFIX\" \"$@\" >> \"$WINE_LOG\"\n"
                                     "echo >> \"$WINE_LOG\"\n"
                                     "[ \"$1\" = GAME.EXE ] && exit 4\n"
                                     "mkdir -p \"$WINEPREFIX/dosdevices/c:/GAMES/BRUMVEL\"\n"
                                     "touch \"$WINEPREFIX/dosdevices/c:/GAMES/BRUMVEL/GAME.EXE\"\n"
                                     "printf 'C:\\\\GAMES\\\\BRUMVEL\\0' > \"$WINEPREFIX/dosdevices/c:/BRUMVEL.DIR\"\n"
                                     "truncate -s 67 \"$WINEPREFIX/dosdevices/c:/BRUMVEL.DIR\"\n");
    use_settings("emulator = wine\ninstall = SETUP.EXE /S\ngame = GAME.EXE \"two words\"\nnosound = -silent\n");
    extra_environment = {"PATH=" + (root / "bin").string() + ":" + path, "WINE_LOG=" + (root / "wine.log").string()};
    fs::create_directory_symlink("/", root / "prefix/dosdevices/z:");  // as Wine makes it, for the distribution
    const std::string prefix = (root / "prefix").string();
    const std::string here = distribution.string() + "|" + prefix + "|";
    struct Case {
        std::string keys;
        std::string log;
    } cases[] = {
        {"P", here + "GAME.EXE|two words|-silent|\n"},
        {"I", here + "SETUP.EXE|/S|\n" + (drive_c / "GAMES/BRUMVEL").string() + "|" + prefix + "|GAME.EXE|two words|\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        fs::remove(root / "wine.log");
        EXPECT_EQ(run_with_keys(c.keys), 4);  // the game's own status
        EXPECT_EQ(read(root / "wine.log"), c.log);
    }
}

// With the real Wine, where it is installed: the game runs in the recorded
// directory of the prefix's drive C.
TEST_F(PlayCommand, RealWinePlaysInTheRecordedDirectory)
{
    if (!on_path("wine")) {
        GTEST_SKIP() << "wine is not installed";
    }
    use_settings("emulator = wine\ninstall = cmd /c exit\ngame = cmd /c cd > C:\\PLAYED.TXT\n");
    fs::create_directories(drive_c / "GAMES/BRUMVEL");
    install_by_hand("C:\\GAMES\\BRUMVEL");
    PtyTerminal& t = start();
    EXPECT_EQ(t.wait_exit(300s), 0) << t.screen_text();
    EXPECT_EQ(played(), "C:\\GAMES\\BRUMVEL\r\n");
    remove_wines_own_files();
}

// The launcher is a program: a directory of its name, beside the play
// command or on PATH, is passed over; one that cannot be found is named as
// it was asked for.
TEST_F(PlayCommand, FindsTheLauncherThatWasAskedFor)
{
    fs::create_directories(root / "bin/brumvel");
    fs::copy_file(PLAY_BINARY, root / "bin/brumvel-play");
    fs::create_directories(root / "first/brumvel");
    write_program(root / "second/brumvel", "#!/bin/sh\necho launcher on PATH >&2\n");
    const std::string search = "PATH=" + (root / "first").string() + ":" + (root / "second").string() + ":" + path;
    struct Case {
        std::string launcher;
        int status;
        std::string output;
    } cases[] = {
        {"", 0, "launcher on PATH\r\n"},
        {"no-such-launcher", 127,
         "brumvel-play: cannot find the launcher no-such-launcher (named by BRUMVEL_LAUNCHER) on PATH\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.launcher);
        extra_environment = {"BRUMVEL_LAUNCHER=" + c.launcher, search};
        PtyTerminal& t = start({}, (root / "bin/brumvel-play").string());
        EXPECT_EQ(t.wait_exit(), c.status);
        EXPECT_EQ(t.output(), c.output);
    }
}

// Wine runs a program in the directory it is given only when that lies on
// a drive of the prefix; elsewhere it starts it in its Windows directory.
// The play command says so before Wine runs, with the line that makes a
// drive: Wine's own z: for the whole file system, or when z: is taken, a
// free letter for the directory, quoted for the shell. Then the line is
// run, and Wine runs.
TEST_F(PlayCommand, WineIsGivenOnlyADirectoryOnADrive)
{
    write_program(root / "bin/wine", "#!/bin/sh\npwd -P >> \"$WINE_LOG\"\n");
    extra_environment = {"PATH=" + (root / "bin").string() + ":" + path, "WINE_LOG=" + (root / "wine.log").string()};
    const std::string table = (root / "prefix/dosdevices").string();
    struct Case {
        std::string where;
        bool z_taken;
        std::string line;
    } cases[] = {
        {"dist", false, "ln -s / " + table + "/z:"},
        {"it's dist", true, "ln -s '" + root.string() + "/it'\\''s dist' " + table + "/d:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        use_distribution(root / c.where);
        use_settings("emulator = wine\ninstall = SETUP.EXE\ngame = GAME.EXE\n");
        if (c.z_taken) {
            fs::remove(table + "/z:");
            fs::create_directory_symlink(drive_c, table + "/z:");
        }
        fs::remove(root / "wine.log");
        EXPECT_EQ(run_with_keys("P"), 1);
        const std::string message = "brumvel-play: Wine cannot reach " + distribution.string() +
                                    ": it lies on no drive of the prefix; make one with: " + c.line + "\r\n";
        EXPECT_NE(terminal->output().find(message), std::string::npos) << terminal->output();
        EXPECT_FALSE(fs::exists(root / "wine.log")) << "Wine was run";
        ASSERT_EQ(std::system(c.line.c_str()), 0);
        EXPECT_EQ(run_with_keys("P"), 0);
        EXPECT_EQ(read(root / "wine.log"), distribution.string() + "\n");
    }
}

// With the real Wine, where it is installed: a batch file in the
// distribution directory, on the prefix's z: once the line has made it.
TEST_F(PlayCommand, RealWineRunsInTheDistributionDirectoryOnceItIsOnADrive)
{
    if (!on_path("wine")) {
        GTEST_SKIP() << "wine is not installed";
    }
    use_settings("emulator = wine\ninstall = cmd /c exit\ngame = cmd /c PLAY.BAT\n");
    write(distribution / "PLAY.BAT", "cd > C:\\PLAYED.TXT\r\n");
    EXPECT_EQ(run_with_keys("P"), 1);
    const std::string line = "ln -s / " + (root / "prefix/dosdevices/z:").string();
    EXPECT_NE(terminal->output().find("make one with: " + line + "\r\n"), std::string::npos) << terminal->output();
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(run_with_keys("P"), 0);
    std::string directory = distribution.string();
    std::replace(directory.begin(), directory.end(), '/', '\\');
    EXPECT_EQ(played(), "Z:" + directory + "\r\n");
    remove_wines_own_files();
}

// The settings file's rules as the manual gives them: DOS line ends, and
// at most 64 KiB.
TEST_F(PlayCommand, TheSettingsFileMayHaveDosLineEndsAndHoldsUpTo64KiB)
{
    const std::string lines = "install = INSTALL.COM\r\ngame = GAME.COM\r\n#";
    struct Case {
        std::size_t size;
        int status;
        std::string output;  // at its end
    } cases[] = {
        {65536, 0, ""},
        {65537, 1, "brumvel-play: " + distribution.string() + "/brumvel-play.conf is larger than 65536 bytes\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        use_settings(lines + std::string(c.size - lines.size(), 'x'));
        PtyTerminal& t = start();
        if (c.status == 0) {
            EXPECT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
            t.send("E");
        }
        EXPECT_EQ(t.wait_exit(), c.status);
        EXPECT_TRUE(t.output().ends_with(c.output)) << t.output();
    }
}

// A parent that ignores SIGCHLD, as some services and session managers
// leave it, must not have every child's status read as 0.
TEST_F(PlayInDosbox, PlaysWithSigchldIgnoredByTheParent)
{
    launched_by = {"/usr/bin/env", "--ignore-signal=CHLD"};
    EXPECT_EQ(run_with_keys("P"), 0) << terminal->screen_text();
    EXPECT_EQ(played(), "D:\\\r\n nosound\r\n");
    fs::remove(distribution / "readme.txt");
    EXPECT_EQ(run_with_keys("R"), 7);
}

// The DOSBox processes that a test's play command started: those whose
// command line or working directory lies in its TMPDIR.
std::vector<pid_t> dosbox_processes(const fs::path& tmp)
{
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string command = read(entry.path() / "cmdline");
        std::string directory = fs::read_symlink(entry.path() / "cwd", ignored).string();
        if (command.find(tmp.string() + "/") != std::string::npos || directory.starts_with(tmp.string() + "/")) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// SIGTERM at random moments of DOSBox's start, which DOSBox at times loses
// and at times deadlocks on, inside its own handler (about 2 % of runs):
// the play command ends by it all the same, DOSBox ended and the private
// directory removed. Each shard draws its moments from a seeded sequence;
// --gtest_repeat=N carries the sequence on, for a longer run.
class PlaySignalMoments : public PlayInDosbox, public ::testing::WithParamInterface<int> {};

TEST_P(PlaySignalMoments, ASignalWhileDosboxStartsEndsItWithinTheGrace)
{
    constexpr int RUNS = 8;
    constexpr auto MOST = 15s;  // the grace and DOSBox's end, on a loaded machine
    static std::map<int, std::mt19937> sequences;
    std::mt19937& random = sequences.try_emplace(GetParam(), 1900u + static_cast<unsigned>(GetParam())).first->second;
    std::uniform_int_distribution<int> moment(0, 600);  // milliseconds after P
    use_settings("install = INSTALL.COM\ngame = PAUSE\n");  // waits for a key
    for (int run = 0; run < RUNS; ++run) {
        int delay = moment(random);
        SCOPED_TRACE("SIGTERM " + std::to_string(delay) + " ms after P");
        PtyTerminal& t = start();
        ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
        t.send("P");
        t.wait_for([](const PtyTerminal&) { return false; }, std::chrono::milliseconds(delay));
        t.kill(SIGTERM);
        int status = t.wait_exit(MOST);
        if (status < 0) {
            ADD_FAILURE() << "the play command did not end";
            for (pid_t pid : dosbox_processes(root / "tmp")) {
                ::kill(pid, SIGKILL);
            }
            status = t.wait_exit(MOST);
        }
        EXPECT_EQ(status, 128 + SIGTERM);
        EXPECT_TRUE(fs::is_empty(root / "tmp")) << "a private directory was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, PlaySignalMoments, ::testing::Range(0, 3));

// The launcher refuses a terminal narrower than its menu with a line of
// its own and the status of Exit: that line is ended, and the refusal is a
// failure. An installed game does not need the menu, and starts.
TEST_F(PlayInDosbox, ATerminalNarrowerThanTheMenu)
{
    columns = 60;
    PtyTerminal& t = start();
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(own_lines().find("Must be in at least 80 column mode\n"
                               "brumvel-play: the terminal is 60 columns wide: the menu needs 80\n"),
              std::string::npos)
        << own_lines();

    fs::create_directories(drive_c / "GAMES/BRUMVEL");
    fs::copy_file(fs::path(DEMO_DIRECTORY) / "GAME.COM", drive_c / "GAMES/BRUMVEL/GAME.COM");
    install_by_hand("C:\\GAMES\\BRUMVEL");
    EXPECT_EQ(start().wait_exit(RUN_WAIT), 0);
    EXPECT_EQ(played(), installed_marker);
}

// The distribution directory gone while a failed installer's message is
// read: the launcher is not to blame, the directory is.
TEST_F(PlayInDosbox, ADistributionDirectoryThatCannotBeEnteredIsNamed)
{
    use_settings("install = EXITWITH.COM 3\ngame = GAME.COM\n");
    PtyTerminal& t = start();
    ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
    t.send("I");
    ASSERT_TRUE(t.wait_for([](const PtyTerminal& p) { return p.output().ends_with("menu\r\n"); }, RUN_WAIT))
        << t.output();
    fs::rename(distribution, root / "moved");
    t.send("\r");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(own_lines().find("brumvel-play: cannot enter " + distribution.string() + ": No such file or directory\n"),
              std::string::npos)
        << own_lines();
}

// Names from the environment that are relative to the caller's directory
// mean the same wherever the programs then run: the launcher, DOSBox on
// PATH, and HOME, below which the play command keeps its drive table.
TEST_F(PlayInDosbox, RelativeNamesAreTheCallersOnes)
{
    fs::create_directories(root / "bin");
    fs::create_symlink(BRUMVEL_BINARY, root / "bin/brumvel");
    fs::create_symlink(find_dosbox(), root / "bin/dosbox");
    working_directory = root;
    extra_environment = {"BRUMVEL_LAUNCHER=bin/brumvel", "PATH=bin:/usr/bin:/bin", "HOME=user", "WINEPREFIX=",
                         "XDG_DATA_HOME="};
    PtyTerminal& t = start({distribution.string()});
    ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
    t.send("I");
    EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << own_lines();
    EXPECT_EQ(read(game_table(root / "user/.local/share/brumvel") / "drive_c/PLAYED.TXT"), installed_marker);
}

// Whether the process has ended: no such process, or one that only waits
// to be reaped.
bool gone(pid_t pid)
{
    std::string stat = read(fs::path("/proc") / std::to_string(pid) / "stat");
    std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || stat.substr(name_end + 2, 1) == "Z";
}


// The installed game gets a menu entry once the launcher finds it
// installed: valid for desktop-file-validate, warnings included, named by
// the name setting, said in one line when made and only then, never
// written over once the player changed it, and left out when the settings
// say so.
TEST_F(PlayInDosbox, TheInstalledGameGetsAMenuEntry)
{
    fs::create_directories(drive_c / "GAMES/BRUMVEL");
    fs::copy_file(distribution / "GAME.COM", drive_c / "GAMES/BRUMVEL/GAME.COM");
    install_by_hand("C:\\GAMES\\BRUMVEL");
    use_user_settings("name = Brumvel: \"The\" Game\n");
    const fs::path applications = root / "data/applications";
    auto play = [&] {
        PtyTerminal& t = start();
        EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << own_lines();
        EXPECT_EQ(played(), installed_marker);
        fs::remove(drive_c / "PLAYED.TXT");
    };
    play();
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(applications)) {
        entries.push_back(entry.path());
    }
    ASSERT_EQ(entries.size(), 1u);
    const fs::path entry = entries[0];
    EXPECT_NE(own_lines().find("brumvel-play: made a menu entry for Brumvel: \"The\" Game: " + entry.string() + "\n"),
              std::string::npos)
        << own_lines();
    const std::string text = read(entry);
    EXPECT_NE(text.find("\nName=Brumvel: \"The\" Game\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"" + std::string(PLAY_BINARY) + "\" \"" + distribution.string() + "\"\n"),
              std::string::npos)
        << text;
    if (on_path("desktop-file-validate")) {
        EXPECT_EQ(printed_by("desktop-file-validate '" + entry.string() + "' 2>&1; echo $?"), "0\n");
    }

    play();
    EXPECT_EQ(own_lines().find("menu entry"), std::string::npos) << "said again";
    const std::string changed = text + "NoDisplay=true\n";
    write(entry, changed);
    use_user_settings("name = Another Name\n");
    play();
    EXPECT_EQ(read(entry), changed);

    fs::remove_all(root / "data");
    use_user_settings("menu-entry = no\n");
    play();
    EXPECT_FALSE(fs::exists(applications));
}

// General MIDI with a synthesizer of the run's own, on a machine that has
// neither sound nor a sequencer: the command's stand-ins give it a
// sequencer's client list with the kernel's MIDI-through port, and a sound
// font; a stand-in fluidsynth on PATH writes what it was given and waits
// for its input's end. DOSBox runs headless, but with a sound driver that
// is not SDL's dummy (it fails, and DOSBox plays on without sound).
class PlayWithASynthesizer : public PlayInDosbox {
protected:
    void SetUp() override
    {
        PlayInDosbox::SetUp();
        if (IsSkipped()) {
            return;
        }
        write(root / "clients", "Client   0 : \"System\" [Kernel]\n"
                                "  Port   0 : \"Timer\" (Rwe-)\n"
                                "Client  14 : \"Midi Through\" [Kernel]\n"
                                "  Port   0 : \"Midi Through Port-0\" (RWe-)\n");
        write(root / "font.sf2", "RIFF");
        write_program(root / "synthesizer/fluidsynth", "#!/bin/sh\n"
                                                       "echo \"$$ $*\" > \"$WORDS.new\" && mv \"$WORDS.new\" \"$WORDS\"\n"
                                                       "echo the stand-in synthesizer is up\n"
                                                       "while read line; do :; done\n");
        path = (root / "synthesizer").string() + ":" + path;
        play_program = PLAY_STAND_INS_BINARY;
        extra_environment = {"STAND_IN_SEQUENCER_CLIENTS=" + (root / "clients").string(),
                             "STAND_IN_SOUND_FONT=" + (root / "font.sf2").string(),
                             "WORDS=" + (root / "words").string(), "SDL_AUDIODRIVER=alsa", "PULSE_SERVER=",
                             "XDG_RUNTIME_DIR="};
        fs::create_directories(drive_c / "GAMES/BRUMVEL");
        fs::copy_file(distribution / "GAME.COM", drive_c / "GAMES/BRUMVEL/GAME.COM");
        install_by_hand("C:\\GAMES\\BRUMVEL");
    }

    // The synthesizer's pid, once it has said what it was given.
    pid_t synthesizer(PtyTerminal& t)
    {
        EXPECT_TRUE(t.wait_for([&](const PtyTerminal&) { return fs::exists(root / "words"); }, RUN_WAIT))
            << own_lines();
        return std::atoi(read(root / "words").c_str());
    }
};

TEST_F(PlayWithASynthesizer, StartedWithTheRightWordsAndEndedWithTheRun)
{
    PtyTerminal& t = start();
    pid_t pid = synthesizer(t);
    EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << own_lines();
    EXPECT_EQ(played(), installed_marker);
    EXPECT_EQ(read(root / "words"), std::to_string(pid) + " -q -a alsa -m alsa_seq -o midi.autoconnect=1 " +
                                        (root / "font.sf2").string() + "\n");
    EXPECT_TRUE(gone(pid)) << "the synthesizer outlived the run";
    // Its output is in the log, and DOSBox was given the MIDI-through port.
    EXPECT_NE(log().find("the stand-in synthesizer is up\n"), std::string::npos) << log();
    EXPECT_NE(log().find("MIDI:Can't open device:alsa with config:14:0."), std::string::npos) << log();

    // Off by the settings, and when the game plays without sound.
    fs::remove(root / "words");
    use_user_settings("music = none\n");
    EXPECT_EQ(start().wait_exit(RUN_WAIT), 0);
    use_user_settings("");
    fs::remove(drive_c / "BRUMVEL.DIR");
    EXPECT_EQ(run_with_keys("P"), 0);
    EXPECT_FALSE(fs::exists(root / "words"));
}

// Nothing to play General MIDI on: the player is told once in a session,
// with the packages to install, and the game plays as before.
TEST_F(PlayWithASynthesizer, WithoutOneThePlayerIsToldOnce)
{
    fs::remove(drive_c / "BRUMVEL.DIR");
    fs::remove_all(drive_c / "GAMES");
    extra_environment.push_back("STAND_IN_SOUND_FONT=" + (root / "no-such-font.sf2").string());
    PtyTerminal& t = start();
    ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
    t.send("I");
    EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << own_lines();
    EXPECT_EQ(played(), installed_marker);
    const std::string told = "brumvel-play: the game's General MIDI music needs a synthesizer: install the Debian "
                             "packages fluidsynth and fluid-soundfont-gm, and choose General MIDI in its set-up\n";
    std::size_t first = own_lines().find(told);
    EXPECT_NE(first, std::string::npos) << own_lines();
    EXPECT_EQ(own_lines().find(told, first + 1), std::string::npos) << "told twice";
    EXPECT_FALSE(fs::exists(root / "words"));
}

// A signal ends DOSBox and the synthesizer within 3 s; the play command
// killed takes the synthesizer with it at once (DOSBox, which it cannot
// take, the test ends itself).
TEST_F(PlayWithASynthesizer, NothingOutlivesTheRun)
{
    write(drive_c / "GAMES/BRUMVEL/WAIT.BAT", "@pause\r\n");  // waits for a key
    use_settings("install = INSTALL.COM\ngame = WAIT.BAT\n");
    for (int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        fs::remove(root / "words");
        PtyTerminal& t = start();
        pid_t pid = synthesizer(t);
        ASSERT_TRUE(t.wait_for([&](const PtyTerminal&) { return !dosbox_processes(root / "tmp").empty(); }, RUN_WAIT));
        t.wait_for([](const PtyTerminal&) { return false; }, std::chrono::milliseconds(300));
        auto sent = std::chrono::steady_clock::now();
        t.kill(signal);
        if (signal == SIGKILL) {
            EXPECT_TRUE(t.wait_for([&](const PtyTerminal&) { return gone(pid); }, std::chrono::milliseconds(200)))
                << "the synthesizer outlived the play command";
            for (pid_t dosbox : dosbox_processes(root / "tmp")) {
                ::kill(dosbox, SIGKILL);
            }
            EXPECT_EQ(t.wait_exit(RUN_WAIT), 128 + SIGKILL);
            // What the killed run left, the next run removes.
            fs::remove_all(root / "tmp");
            fs::create_directory(root / "tmp");
            continue;
        }
        EXPECT_EQ(t.wait_exit(RUN_WAIT), 128 + signal);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s);
        EXPECT_TRUE(gone(pid));
        EXPECT_TRUE(dosbox_processes(root / "tmp").empty());
    }
}

// The player's keyboard layout is DOS's: here the system's (the stand-ins'
// /etc/default/keyboard, as DOSBox runs headless), German, and KEYB says
// which layout DOS has; unless the game's settings keep it.
TEST_F(PlayInDosbox, ThePlayersKeyboardLayoutIsDoss)
{
    play_program = PLAY_STAND_INS_BINARY;
    write(root / "keyboard", "XKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\n");
    extra_environment = {"STAND_IN_KEYBOARD_SETTINGS=" + (root / "keyboard").string()};
    write(distribution / "LAYOUT.BAT", "@keyb > C:\\KEYB.TXT\r\n");
    for (auto [setting, said] : {std::pair{"", "Codepage 858 has been loaded for layout gr\r\n"},
                                 {"dosbox.dos.keyboardlayout = none\n", "Codepage 437 has been loaded\r\n"}}) {
        use_settings("install = INSTALL.COM\ngame = LAYOUT.BAT\n" + std::string(setting));
        EXPECT_EQ(run_with_keys("P"), 0) << own_lines();
        EXPECT_EQ(read(drive_c / "KEYB.TXT"), said);
    }
}

// Under an X server, as a player sees it: the set-up's answers stay on
// DOS's screen, the installer waiting, until a key is pressed in DOSBox's
// window; the window has the width chosen for the screen (through OpenGL,
// Mesa's in software), with DOS's text screen at 16:10 in it, and the
// whole size chosen for a game's 320x200 picture (MODE13.COM, shown for
// five seconds, from the CD-ROM drive).
TEST_F(PlayInDosbox, UnderAnXServerTheWindowFitsAndTheAnswersWaitForAKey)
{
    Xvfb server("1920x1080x24");
    if (std::string why = server.why_no_keys(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    use_settings("install = INSTALL.COM\ngame = D:\\MODE13.COM\ncdrom = yes\n");
    extra_environment = {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11"};
    const std::string x = "DISPLAY=" + server.display() + " xdotool ";
    std::string geometry;
    auto window_is = [&](PtyTerminal& t, const std::string& size) {
        t.wait_for(
            [&](const PtyTerminal&) {
                geometry = printed_by(x + "search --name DOSBox getwindowgeometry 2>/dev/null");
                return geometry.find("Geometry: " + size + "\n") != std::string::npos;
            },
            RUN_WAIT);
        EXPECT_NE(geometry.find("Geometry: " + size + "\n"), std::string::npos) << geometry;
    };
    PtyTerminal& t = start();
    ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
    t.send("I");
    window_is(t, "1280x800");
    t.wait_for([](const PtyTerminal&) { return false; }, 2s);
    EXPECT_FALSE(fs::exists(drive_c / "GAMES")) << "the installer did not wait for the answers to be read";
    printed_by(x + "search --name DOSBox windowfocus 2>/dev/null; " + x + "key space");
    EXPECT_TRUE(t.wait_for([&](const PtyTerminal&) { return fs::exists(drive_c / "GAMES"); }, RUN_WAIT));
    window_is(t, "1280x960");
    EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << own_lines();
    EXPECT_NE(own_lines().find("brumvel-play: What to tell the game's set-up program:\n"), std::string::npos);
}

} // namespace
