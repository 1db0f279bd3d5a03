// The launcher on a real terminal: the screen it shows, and the terminal
// as it is left after every way out.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "launcher_screens.h"
#include "pty_session.h"
#include "pty_terminal.h"
#include "record_bytes.h"
#include "scratch_directory.h"

namespace {

constexpr int WHITE = 15;
constexpr int LIGHT_GREY = 7;
constexpr int BLUE = 4;

std::string repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

bool viewer_shown(const PtyTerminal& t) { return viewer_shown(t, "First line of the readme"); }

// Each run in a directory of its own, which is also its home and the prefix
// of its drive table, so that nothing outside it is read.
class LauncherOnATerminal : public ::testing::Test {
protected:
    void SetUp() override { write("readme.txt", "First line of the readme\nSecond line\n"); }

    void write(const std::string& name, const std::string& bytes) const { scratch.write(name, bytes); }

    // An install record on drive C: naming a directory that exists.
    void record_installation() const
    {
        std::filesystem::create_directories(directory + "/wine/dosdevices/c:/GAME");
        write_install_record(directory + "/wine/dosdevices/c:", install_record("C:\\GAME"));
    }

    std::vector<std::string> environment() const
    {
        std::vector<std::string> settings = {"HOME=" + directory, "WINEPREFIX=" + directory + "/wine"};
        settings.insert(settings.end(), extra_environment.begin(), extra_environment.end());
        return settings;
    }

    PtyTerminal& start(int columns = 80, int rows = 25, const std::string& locale = "C.UTF-8",
                       const std::string& term = "xterm-256color")
    {
        terminal = std::make_unique<PtyTerminal>(
            PtyTerminal::Options{columns, rows, term, locale, directory, environment()});
        terminal->start({BRUMVEL_BINARY});
        return *terminal;
    }

    // Started, with the menu on the screen.
    PtyTerminal& start_menu(int columns = 80, int rows = 25, const std::string& locale = "C.UTF-8",
                            const std::string& term = "xterm-256color")
    {
        PtyTerminal& t = start(columns, rows, locale, term);
        EXPECT_TRUE(t.wait_for(menu_shown)) << t.screen_text();
        return t;
    }

    // Ended with the status, and the terminal given back with nothing on
    // it but the title line printed at start-up and what was written at
    // the end.
    static void expect_given_back(PtyTerminal& t, int status, const std::string& at_the_end = "")
    {
        EXPECT_EQ(t.wait_exit(), status);
        EXPECT_TRUE(session::terminal_given_back(t, title_line + at_the_end));
    }

    ScratchDirectory scratch{"e2e"};
    const std::string directory = scratch.path();
    std::vector<std::string> extra_environment;
    std::unique_ptr<PtyTerminal> terminal;
};

TEST_F(LauncherOnATerminal, StartUpScreenOn80By25)
{
    PtyTerminal& t = start_menu();
    EXPECT_EQ(t.row_text(0), title_bar);
    for (auto [column, row] : {std::pair{0, 0}, {79, 0}, {0, 1}, {79, 24}, {18, 7}, {61, 7}, {19, 7}}) {
        PtyTerminal::Cell cell = t.cell(column, row);
        EXPECT_EQ(cell.foreground, WHITE) << column << "," << row;
        EXPECT_EQ(cell.background, BLUE) << column << "," << row;
        EXPECT_FALSE(cell.bold);
    }
    EXPECT_EQ(t.text(0, 1, 80), repeat("░", 80));
    EXPECT_EQ(t.text(18, 7, 44), "░[I] Install & Play Brumvel.   [Recomended]░");
    EXPECT_EQ(t.text(18, 9, 42), "░[P] Play Brumvel.             [NO Sound]░");
    EXPECT_EQ(t.text(18, 11, 23), "░[R] Read README file.░");
    EXPECT_EQ(t.text(18, 13, 25), "░[B] Read BOOTDISK file.░");
    EXPECT_EQ(t.text(18, 15, 11), "░[E] Exit.░");
    EXPECT_EQ(t.text(19, 8, 42), t.text(19, 1, 42));
    EXPECT_FALSE(t.cursor().visible);
}

TEST_F(LauncherOnATerminal, StartUpScreenOn132By43)
{
    PtyTerminal& t = start_menu(132, 43);
    EXPECT_EQ(t.row_text(0), title_bar);
    EXPECT_EQ(t.cell(131, 0).background, BLUE);
    EXPECT_EQ(t.text(44, 16, 44), "░[I] Install & Play Brumvel.   [Recomended]░");
    EXPECT_EQ(t.text(44, 24, 11), "░[E] Exit.░");
    EXPECT_EQ(t.text(0, 42, 132), repeat("░", 132));
    EXPECT_EQ(t.cell(131, 42).background, BLUE);
}

// A terminal with 8 colours shows the bright foreground as bold.
TEST_F(LauncherOnATerminal, EightColoursGiveBrightAsBold)
{
    PtyTerminal& t = start_menu(80, 25, "C.UTF-8", "xterm");
    PtyTerminal::Cell cell = t.cell(0, 1);
    EXPECT_EQ(cell.glyph, U'░');
    EXPECT_EQ(cell.foreground, LIGHT_GREY);
    EXPECT_EQ(cell.background, BLUE);
    EXPECT_TRUE(cell.bold);
}

// Without colours the blue background shows as reverse video.
TEST_F(LauncherOnATerminal, MonochromeShowsColouredBackgroundsReversed)
{
    PtyTerminal& t = start(80, 25, "C.UTF-8", "xterm-mono");
    ASSERT_TRUE(t.wait_for_text(15, "[E] Exit.")) << t.screen_text();
    PtyTerminal::Cell cell = t.cell(0, 1);
    EXPECT_EQ(cell.glyph, U'░');
    EXPECT_EQ(cell.background, PtyTerminal::DEFAULT_COLOUR);
    EXPECT_TRUE(cell.reverse);
    EXPECT_TRUE(cell.bold);
    t.send("e");
    EXPECT_EQ(t.wait_exit(), 0);
}

// A whole session through both files: the readme's lines as the file holds
// them, a page and a line further on, and the boot disk's line drawing as
// the terminal's own characters.
TEST_F(LauncherOnATerminal, AWholeSessionThroughBothFiles)
{
    std::string readme;
    for (int i = 1; i <= 100; ++i) {
        readme += "readme line " + std::to_string(i) + "\r\n";
    }
    write("readme.txt", readme);
    write("bootdisk.txt", "\xDA\xC4\xBF boot disk\n");
    PtyTerminal& t = start_menu();
    auto viewer_shows = [&t](const std::string& first_row) {
        return t.wait_for([&](const PtyTerminal& s) { return viewer_shown(s, first_row); });
    };

    t.send("R");
    ASSERT_TRUE(viewer_shows("\u2551readme line 1 ")) << t.screen_text();
    EXPECT_NE(t.row_text(0).find("[readme.txt]"), std::string::npos);
    t.press(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(viewer_shows("\u2551readme line 24 ")) << t.screen_text();
    t.press(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.wait_for_text(23, "\u2551readme line 47 ")) << t.screen_text();
    EXPECT_EQ(t.row_text(1), "\u2551readme line 25" + std::string(64, ' ') + "\u2551");
    t.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_for(menu_shown)) << t.screen_text();

    t.send("b");
    ASSERT_TRUE(viewer_shows("\u2551\u250C\u2500\u2510 boot disk")) << t.screen_text();
    t.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_for(menu_shown)) << t.screen_text();

    t.send("E");
    expect_given_back(t, 0);
}

// Every way out gives the terminal back.
TEST_F(LauncherOnATerminal, EveryExitGivesTheTerminalBack)
{
    auto viewer_open = [](PtyTerminal& t) {
        t.send("r");
        EXPECT_TRUE(t.wait_for(viewer_shown));
    };
    struct Exit {
        const char* name;
        std::function<void(PtyTerminal&)> act;
        int status;
        std::string message;
    };
    // The signals' ways out are the next test's; the viewer left by Esc
    // before E is the whole session's.
    const Exit exits[] = {
        {"E", [](PtyTerminal& t) { t.send("e"); }, 0, ""},
        {"I", [](PtyTerminal& t) { t.send("I"); }, 1, ""},
        {"P", [](PtyTerminal& t) { t.send("p"); }, 2, ""},
        {"Ctrl-C", [](PtyTerminal& t) { t.send("\x03"); }, 0, ""},
        {"Ctrl-C in the viewer",
         [&](PtyTerminal& t) {
             viewer_open(t);
             t.send("\x03");
         },
         0, ""},
        {"a missing file", [](PtyTerminal& t) { t.send("b"); }, 7, error_line("Opening <BOOTDISK.TXT>")},
    };
    for (const Exit& exit : exits) {
        SCOPED_TRACE(exit.name);
        PtyTerminal& t = start_menu();
        exit.act(t);
        expect_given_back(t, exit.status, exit.message);
    }
}

// Every signal whose default action ends a process, the crashes among them,
// gives the terminal back, from the menu and from the viewer, and then ends
// the process as it would have. A closed pipe ends nothing.
TEST_F(LauncherOnATerminal, EverySignalThatEndsTheProcessGivesTheTerminalBack)
{
    // A sanitizer would report a crash signal after us, and end with a
    // status of its own.
    extra_environment = {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"};
    const int signals[] = {SIGHUP,  SIGQUIT,   SIGTERM, SIGUSR1,   SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF,
                           SIGXCPU, SIGXFSZ,   SIGTRAP, SIGSYS,    SIGIO,   SIGPWR,   SIGSTKFLT, SIGRTMIN,
                           SIGRTMAX, SIGSEGV,  SIGABRT, SIGBUS,    SIGFPE,  SIGILL,   SIGPIPE};
    for (int signal : signals) {
        for (bool in_viewer : {false, true}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << (in_viewer ? " in the viewer" : " at the menu"));
            PtyTerminal& t = start_menu();
            if (in_viewer) {
                t.send("r");
                ASSERT_TRUE(t.wait_for(viewer_shown));
            }
            t.kill(signal);
            if (signal == SIGPIPE) {
                t.send(in_viewer ? "\x1b" : "");
                ASSERT_TRUE(t.wait_for(menu_shown));
                t.send("e");
                expect_given_back(t, 0);
            } else {
                expect_given_back(t, 128 + signal);
            }
        }
    }
}

// A signal that was ignored when the launcher started stays ignored.
TEST_F(LauncherOnATerminal, AnIgnoredSignalStaysIgnored)
{
    terminal = std::make_unique<PtyTerminal>(
        PtyTerminal::Options{80, 25, "xterm-256color", "C.UTF-8", directory, environment()});
    terminal->start({"/bin/sh", "-c", "trap '' USR1 TERM && exec \"$0\"", BRUMVEL_BINARY});
    PtyTerminal& t = *terminal;
    ASSERT_TRUE(t.wait_for(menu_shown));
    t.kill(SIGUSR1);
    t.kill(SIGTERM);
    t.send("r");
    ASSERT_TRUE(t.wait_for(viewer_shown));
    t.send("\x1b");
    ASSERT_TRUE(t.wait_for(menu_shown));
    t.send("e");
    expect_given_back(t, 0);
}

// A terminating signal acts at once, even while a large file loads.
TEST_F(LauncherOnATerminal, ASignalDuringALongLoadActsAtOnce)
{
    ASSERT_EQ(truncate((directory + "/readme.txt").c_str(), 1L << 30), 0);  // a sparse gibibyte
    PtyTerminal& t = start_menu();
    t.send("r");
    t.wait_for([](const PtyTerminal&) { return false; }, std::chrono::milliseconds(100));
    auto sent = std::chrono::steady_clock::now();
    t.kill(SIGTERM);
    int status = t.wait_exit();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_EQ(status, 128 + SIGTERM);
    // Generous for a loaded machine and the sanitizers; at rest it is a few
    // milliseconds.
    EXPECT_LT(took.count(), 1000);
    expect_given_back(t, 128 + SIGTERM);
}

// Ctrl-S and Ctrl-Q are keys like any other, not the terminal's flow
// control: after Ctrl-S the screen still changes.
TEST_F(LauncherOnATerminal, CtrlSFreezesNothing)
{
    write("readme.txt", "First line of the readme\n" + repeat("more\n", 40) + "last\n");
    PtyTerminal& t = start_menu();
    t.send("\x13r");
    ASSERT_TRUE(t.wait_for(viewer_shown)) << t.screen_text();
    t.send("\x13\x1b[6~");
    EXPECT_TRUE(t.wait_for([](const PtyTerminal& s) { return s.row_text(1).find("more") != std::string::npos; }))
        << t.screen_text();
    t.send("\x11\x1b");
    ASSERT_TRUE(t.wait_for(menu_shown));
    t.send("\x13" "e");
    expect_given_back(t, 0);
}

// Where the terminal has no alternate screen, giving it back leaves nothing
// of the menu: the screen is cleared, and what the launcher writes at the
// end starts at its top.
TEST_F(LauncherOnATerminal, WithoutAnAlternateScreenNothingOfTheMenuStays)
{
    for (const char* type : {"linux", "vt100"}) {
        SCOPED_TRACE(type);
        for (bool failing : {false, true}) {
            PtyTerminal& t = start(80, 25, "C.UTF-8", type);
            ASSERT_TRUE(t.wait_for_text(15, "[E] Exit.")) << t.screen_text();
            t.send(failing ? "b" : "e");
            EXPECT_EQ(t.wait_exit(), failing ? 7 : 0);
            EXPECT_TRUE(session::terminal_given_back(t, failing ? error_line("Opening <BOOTDISK.TXT>") : ""));
        }
    }
}

// The runs that never show the screen leave the terminal untouched: not a
// single control sequence is written.
TEST_F(LauncherOnATerminal, RunsThatNeverShowTheScreenTouchNothing)
{
    {
        PtyTerminal& t = start(79, 25);
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(t.output(), "\r\n" + title + "\r\nMust be in at least 80 column mode");
        EXPECT_TRUE(t.modes_as_found());
    }
    record_installation();
    {
        PtyTerminal& t = start();
        EXPECT_EQ(t.wait_exit(), 3);
        EXPECT_EQ(t.output(), "\r\n" + title + "\r\nC:\r\n");
        EXPECT_TRUE(t.modes_as_found());
    }
}

// A terminal type that cannot show the screen ends the run as a failure,
// with the terminal as it was.
TEST_F(LauncherOnATerminal, ATerminalWithoutCursorMovementIsAFatalError)
{
    PtyTerminal& t = start(80, 25, "C.UTF-8", "dumb");
    EXPECT_EQ(t.wait_exit(), 7);
    EXPECT_NE(t.screen_text().find("  ERROR Cannot show the screen on terminal type <dumb>!"), std::string::npos)
        << t.screen_text();
    EXPECT_TRUE(t.modes_as_found());
}

// From the smallest terminal up: the narrow ones are refused, the others
// show the mode that fits the BIOS in their top-left corner and run.
TEST_F(LauncherOnATerminal, AnyTerminalSize)
{
    struct Size {
        int columns, rows;
        int mode_columns, mode_rows;  // 0: refused
    };
    const Size sizes[] = {{1, 1, 0, 0}, {5, 3, 0, 0}, {80, 1, 80, 1}, {80, 2, 80, 2}, {80, 9, 80, 9},
                          {300, 200, 255, 128}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        PtyTerminal& t = start(size.columns, size.rows);
        if (size.mode_columns == 0) {
            EXPECT_EQ(t.wait_exit(), 0);
            EXPECT_EQ(t.output().find('\x1b'), std::string::npos);
            continue;
        }
        int right = size.mode_columns - 1, bottom = size.mode_rows - 1;
        EXPECT_TRUE(t.wait_for([&](const PtyTerminal& s) {
            return s.alternate_screen() && s.cell(right, bottom).background == BLUE;
        })) << t.screen_text();
        if (size.columns > size.mode_columns) {
            EXPECT_EQ(t.cell(right + 1, 0).background, PtyTerminal::DEFAULT_COLOUR);
        }
        if (size.rows > size.mode_rows) {
            EXPECT_EQ(t.cell(0, bottom + 1).background, PtyTerminal::DEFAULT_COLOUR);
        }
        t.send("e");
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_TRUE(t.modes_as_found());
    }
}

// The largest window a terminal can report: the mode is the largest the
// BIOS can describe, and nothing is sized by the window itself.
TEST_F(LauncherOnATerminal, TheLargestWindowRuns)
{
    terminal = std::make_unique<PtyTerminal>(
        PtyTerminal::Options{80, 25, "xterm-256color", "C.UTF-8", directory, environment()});
    terminal->start({"/bin/sh", "-c", "stty rows 65535 cols 65535 && exec \"$0\"", BRUMVEL_BINARY});
    PtyTerminal& t = *terminal;
    // The emulator stays 80x25, and the 255x128 frames overrun it: what
    // tells is what the program wrote.
    ASSERT_TRUE(t.wait_for([](const PtyTerminal& s) { return s.output().find("[E] Exit.") != std::string::npos; }));
    t.send("e");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.output().find("ERROR"), std::string::npos);
    EXPECT_TRUE(t.modes_as_found());
}

// The mode stays what it was at start-up; the console shows what fits.
TEST_F(LauncherOnATerminal, ResizingShowsWhatFits)
{
    PtyTerminal& t = start_menu();
    t.resize(60, 20);
    EXPECT_TRUE(t.wait_for([](const PtyTerminal& s) {
        return s.text(18, 7, 42) == "░[I] Install & Play Brumvel.   [Recomended" && s.cell(59, 19).glyph == U'░';
    })) << t.screen_text();
    t.resize(100, 30);
    EXPECT_TRUE(t.wait_for([](const PtyTerminal& s) {
        return s.text(18, 7, 44) == "░[I] Install & Play Brumvel.   [Recomended]░" && s.cell(79, 24).glyph == U'░';
    })) << t.screen_text();
    EXPECT_EQ(t.cell(80, 0).background, PtyTerminal::DEFAULT_COLOUR);
    EXPECT_EQ(t.cell(0, 25).background, PtyTerminal::DEFAULT_COLOUR);
    t.send("e");
    EXPECT_EQ(t.wait_exit(), 0);
}

// Without UTF-8 the frames and shades come from the terminal's line-drawing
// set, and the launcher works as ever.
TEST_F(LauncherOnATerminal, CLocaleDrawsWithTheLineDrawingSet)
{
    PtyTerminal& t = start_menu(80, 25, "C");
    EXPECT_EQ(t.cell(0, 1).glyph, U'▒');
    EXPECT_EQ(t.cell(0, 1).background, BLUE);
    EXPECT_EQ(t.text(19, 7, 42), "[I] Install & Play Brumvel.   [Recomended]");
    t.send("r");
    EXPECT_TRUE(t.wait_for(viewer_shown));
    EXPECT_EQ(t.text(0, 0, 2), "┌─");
    EXPECT_EQ(t.cell(79, 0).glyph, U'┐');
    EXPECT_EQ(t.cell(0, 1).glyph, U'│');
    EXPECT_EQ(t.cell(79, 24).glyph, U'┘');
    t.send("\x1b");
    EXPECT_TRUE(t.wait_for(menu_shown));
    t.send("e");
    expect_given_back(t, 0);
}

// A run from cron or a pipeline: no terminal at all.
struct Detached {
    int status;
    std::string out, err;
};

class LauncherWithoutATerminal : public LauncherOnATerminal {
protected:
    Detached run_detached()
    {
        std::string out = directory + "/stdout", err = directory + "/stderr";
        std::vector<std::string> settings = environment();
        pid_t child = fork();
        if (child == 0) {
            setsid();
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            if (chdir(directory.c_str()) != 0) {
                _exit(126);
            }
            for (const std::string& setting : settings) {
                putenv(const_cast<char*>(setting.c_str()));
            }
            execl(BRUMVEL_BINARY, BRUMVEL_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        int wstatus = 0;
        waitpid(child, &wstatus, 0);
        return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus), slurp(out), slurp(err)};
    }

    static std::string slurp(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(LauncherWithoutATerminal, ShowingTheScreenIsAFatalError)
{
    Detached run = run_detached();
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.out, title_line);
    EXPECT_EQ(run.err, "\n  ERROR\tNo terminal to show the screen on: /dev/tty (No such device or address)!\n");
}

TEST_F(LauncherWithoutATerminal, TheInstallRecordWorksAsEver)
{
    record_installation();
    Detached run = run_detached();
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, title_line + "C:\n");
    EXPECT_EQ(run.err, "");
}

} // namespace
