// The play command on a real terminal with the real launcher and the real
// DOSBox, headless, running the demo's DOS programs: the installer makes
// C:\GAMES\BRUMVEL, copies the game there and leaves the record; the game
// writes C:\PLAYED.TXT with its directory and its command tail.
//
// Each test has a scratch directory of its own for everything: the drive
// table's prefix, HOME (which must stay empty: DOSBox may not write
// ~/.dosbox) and TMPDIR (which must be empty again at the end: the private
// directories are removed).
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "host_files.h"
#include "pty_session.h"
#include "pty_terminal.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto RUN_WAIT = 60s;  // two DOSBox runs take under 2 s; a loaded machine may take longer

const std::string installed_marker = "C:\\GAMES\\BRUMVEL\r\n\r\n";

std::string read(const fs::path& path) { return read_host_file(path.string()); }

void write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    write_host_file(path.string(), bytes);
}

bool on_path(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class PlayCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!on_path("dosbox")) {
            GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
        }
        scratch = std::make_unique<ScratchDirectory>("play");
        root = scratch->path();
        for (const char* directory : {"prefix/dosdevices", "home", "tmp"}) {
            fs::create_directories(root / directory);
        }
        use_distribution(root / "dist");
        use_drive_c("drive_c");
    }

    void TearDown() override
    {
        if (root.empty()) {
            return;
        }
        EXPECT_TRUE(fs::is_empty(root / "home")) << "something was written into HOME";
        EXPECT_TRUE(fs::is_empty(root / "tmp")) << "a private directory was left behind";
    }

    // The demo's distribution directory, copied to where.
    void use_distribution(const fs::path& where)
    {
        fs::create_directories(where);
        for (const auto& entry : fs::directory_iterator(DEMO_DIRECTORY)) {
            fs::copy_file(entry.path(), where / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
        distribution = where;
    }

    // Drive C: a link in the table to a directory of that name.
    void use_drive_c(const std::string& name)
    {
        drive_c = root / name;
        fs::create_directories(drive_c);
        fs::remove(root / "prefix/dosdevices/c:");
        fs::create_directory_symlink(drive_c, root / "prefix/dosdevices/c:");
    }

    // A stand-in for a program: a script, made executable.
    void write_program(const fs::path& path, const std::string& script)
    {
        write(path, script);
        fs::permissions(path, fs::perms::owner_all);
    }

    // Wine writes to HOME and to TMPDIR, which other tests keep empty.
    void remove_wines_own_files()
    {
        for (const char* directory : {"home", "tmp"}) {
            fs::remove_all(root / directory);
            fs::create_directory(root / directory);
        }
    }

    void install_by_hand(const std::string& record)
    {
        std::string bytes = record;
        bytes.resize(67, '\0');
        write(drive_c / "BRUMVEL.DIR", bytes);
    }

    std::vector<std::string> environment() const
    {
        std::vector<std::string> settings = {
            "HOME=" + (root / "home").string(), "WINEPREFIX=" + (root / "prefix").string(),
            "TMPDIR=" + (root / "tmp").string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
            std::string("BRUMVEL_LAUNCHER=") + BRUMVEL_BINARY};
        settings.insert(settings.end(), extra_environment.begin(), extra_environment.end());
        return settings;
    }

    PtyTerminal& start(const std::string& program = PLAY_BINARY)
    {
        terminal = std::make_unique<PtyTerminal>(
            PtyTerminal::Options{80, 25, "xterm-256color", "C.UTF-8", distribution.string(), environment()});
        std::vector<std::string> command = launched_by;
        command.push_back(program);
        terminal->start(command);
        return *terminal;
    }

    // Started, the menu shown, the keys typed; the status it ended with.
    int run_with_keys(const std::string& keys)
    {
        PtyTerminal& t = start();
        EXPECT_TRUE(t.wait_for_text(7, "[I] Install & Play")) << t.screen_text();
        t.send(keys);
        return t.wait_exit(RUN_WAIT);
    }

    std::string played() const { return read(drive_c / "PLAYED.TXT"); }

    std::unique_ptr<ScratchDirectory> scratch;
    fs::path root, distribution, drive_c;
    std::vector<std::string> extra_environment;
    std::vector<std::string> launched_by;  // a command that starts the program, as its parent
    std::unique_ptr<PtyTerminal> terminal;
};

// The whole cycle, with drive C's host directory named in ways that no
// word splitting or quoting may touch.
class PlayCycle : public PlayCommand, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayCycle, InstallsThenPlaysAndNextTimeGoesStraightIntoTheGame)
{
    use_drive_c(GetParam());
    EXPECT_EQ(run_with_keys("I"), 0) << terminal->screen_text();
    EXPECT_TRUE(session::terminal_given_back(*terminal));
    EXPECT_EQ(read(drive_c / "GAMES/BRUMVEL/GAME.COM"), read(distribution / "GAME.COM"));
    std::string record = "C:\\GAMES\\BRUMVEL";
    record.resize(67, '\0');
    EXPECT_EQ(read(drive_c / "BRUMVEL.DIR"), record);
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
TEST_F(PlayCommand, WithoutSoundInTheDistributionDirectory)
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

TEST_F(PlayCommand, RefusesToStartWithoutWhatItNeeds)
{
    struct Case {
        std::string settings;  // empty: none
        std::string path;
        int status;
        std::string message;
    } cases[] = {
        {"install = INSTALL.COM\ngame = GAME.COM\n", "/nonexistent", 127,
         "brumvel-play: dosbox is not on PATH: install the Debian package dosbox"},
        {"emulator = wine\ninstall = I\ngame = G\n", "/nonexistent", 127,
         "brumvel-play: wine is not on PATH: install the Debian package wine"},
        {"install = INSTALL.COM\ngame GAME.COM\n", "/usr/bin:/bin", 1,
         "brumvel-play: brumvel-play.conf:2: not a \"key = value\" line"},
        {"", "/usr/bin:/bin", 1,
         "brumvel-play: no brumvel-play.conf here: start brumvel-play in the game's distribution directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove(distribution / "brumvel-play.conf");
        if (!c.settings.empty()) {
            write(distribution / "brumvel-play.conf", c.settings);
        }
        extra_environment = {"PATH=" + c.path};
        PtyTerminal& t = start();
        EXPECT_EQ(t.wait_exit(), c.status);
        EXPECT_EQ(t.output(), c.message + "\r\n");
        EXPECT_TRUE(session::terminal_given_back(t));
    }
}

TEST_F(PlayCommand, AGameDirectoryDosboxCannotReachIsNamed)
{
    fs::create_directories(drive_c / "My Games");
    install_by_hand("C:\\My Games");
    PtyTerminal& t = start();
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(t.output().find("\r\nbrumvel-play: DOSBox cannot reach the game's directory C:\\My Games: "
                              "\"My Games\" is not a DOS name\r\n"),
              std::string::npos)
        << t.output();
}

// A signal that ends the play command while DOSBox runs ends DOSBox first,
// and the private directory goes with it (TearDown looks).
TEST_F(PlayCommand, ASignalEndsDosboxAndLeavesNothingBehind)
{
    write(distribution / "brumvel-play.conf", "install = INSTALL.COM\ngame = PAUSE\n");  // waits for a key
    fs::create_directories(drive_c / "GAMES/BRUMVEL");
    install_by_hand("C:\\GAMES\\BRUMVEL");
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        PtyTerminal& t = start();
        ASSERT_TRUE(t.wait_for([](const PtyTerminal& p) { return p.output().find("CONFIG:Loading") != std::string::npos; },
                               RUN_WAIT))
            << t.screen_text();
        EXPECT_FALSE(fs::is_empty(root / "tmp"));
        t.kill(signal);
        EXPECT_EQ(t.wait_exit(RUN_WAIT), 128 + signal);
    }
}

TEST_F(PlayCommand, FindsTheLauncherBesideItself)
{
    fs::create_directories(root / "bin");
    fs::copy_file(PLAY_BINARY, root / "bin/brumvel-play");
    write_program(root / "bin/brumvel", "#!/bin/sh\necho launcher beside >&2\nexit 0\n");
    extra_environment = {"BRUMVEL_LAUNCHER="};
    PtyTerminal& t = start((root / "bin/brumvel-play").string());
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(0), "launcher beside");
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
                                     "printf 'C:\\\\GAMES\\\\BRUMVEL\\0' > \"$WINEPREFIX/dosdevices/c:/BRUMVEL.DIR\"\n"
                                     "truncate -s 67 \"$WINEPREFIX/dosdevices/c:/BRUMVEL.DIR\"\n");
    write(distribution / "brumvel-play.conf", "emulator = wine\ninstall = SETUP.EXE /S\n"
                                              "game = GAME.EXE \"two words\"\nnosound = -silent\n");
    extra_environment = {"PATH=" + (root / "bin").string() + ":/usr/bin:/bin",
                         "WINE_LOG=" + (root / "wine.log").string()};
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
    write(distribution / "brumvel-play.conf", "emulator = wine\ninstall = cmd /c exit\n"
                                              "game = cmd /c cd > C:\\PLAYED.TXT\n");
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
    const std::string path = "PATH=" + (root / "first").string() + ":" + (root / "second").string() + ":/usr/bin:/bin";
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
        extra_environment = {"BRUMVEL_LAUNCHER=" + c.launcher, path};
        PtyTerminal& t = start((root / "bin/brumvel-play").string());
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
    extra_environment = {"PATH=" + (root / "bin").string() + ":/usr/bin:/bin",
                         "WINE_LOG=" + (root / "wine.log").string()};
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
        write(distribution / "brumvel-play.conf", "emulator = wine\ninstall = SETUP.EXE\ngame = GAME.EXE\n");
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
    write(distribution / "brumvel-play.conf", "emulator = wine\ninstall = cmd /c exit\ngame = cmd /c PLAY.BAT\n");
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
        {65537, 1, "brumvel-play: brumvel-play.conf is larger than 65536 bytes\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        write(distribution / "brumvel-play.conf", lines + std::string(c.size - lines.size(), 'x'));
        PtyTerminal& t = start();
        if (c.status == 0) {
            EXPECT_TRUE(t.wait_for_text(7, "[I] Install & Play")) << t.screen_text();
            t.send("E");
        }
        EXPECT_EQ(t.wait_exit(), c.status);
        EXPECT_TRUE(t.output().ends_with(c.output)) << t.output();
    }
}

// A parent that ignores SIGCHLD, as some services and session managers
// leave it, must not have every child's status read as 0.
TEST_F(PlayCommand, PlaysWithSigchldIgnoredByTheParent)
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
class PlaySignalMoments : public PlayCommand, public ::testing::WithParamInterface<int> {};

TEST_P(PlaySignalMoments, ASignalWhileDosboxStartsEndsItWithinTheGrace)
{
    constexpr int RUNS = 8;
    constexpr auto MOST = 15s;  // the grace and DOSBox's end, on a loaded machine
    static std::map<int, std::mt19937> sequences;
    std::mt19937& random = sequences.try_emplace(GetParam(), 1900u + static_cast<unsigned>(GetParam())).first->second;
    std::uniform_int_distribution<int> moment(0, 600);  // milliseconds after P
    write(distribution / "brumvel-play.conf", "install = INSTALL.COM\ngame = PAUSE\n");  // waits for a key
    for (int run = 0; run < RUNS; ++run) {
        int delay = moment(random);
        SCOPED_TRACE("SIGTERM " + std::to_string(delay) + " ms after P");
        PtyTerminal& t = start();
        ASSERT_TRUE(t.wait_for_text(7, "[I] Install & Play")) << t.screen_text();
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

} // namespace
