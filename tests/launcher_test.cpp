/*
 * Runs the launcher and its exit paths against a headless console and compares what a user or a
 * calling shell would observe. Whole runs go through run_launcher, which takes a screen size and
 * keys and yields status, output and screen shots. Code that ends the process or changes signal
 * handling runs in a child, whose status, output and reported text come back to the parent. The
 * screen tests depend on order: power on, screen_init, then the main window, because
 * restore_screen leaves the screen alone until that window exists.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include "bios_keys.h"
#include "break_guard.h"
#include "install.h"
#include "launcher_run.h"
#include "launcher_screens.h"
#include "pc.h"
#include "screen.h"
#include "us_keyboard.h"

namespace {


// The screen the menu waits on: the shade backdrop, the title bar with the
// title at its tab stops, and the five entries.
ScreenShot menu_screen(int columns, int rows, int entry_column, int first_row)
{
    ScreenShot shot;
    shot.columns = columns;
    shot.rows = rows;
    // A cell keeps its attribute in the high byte and its character in the low byte, so 0x1FB0 is
    // character 0xB0 in attribute 0x1F.
    shot.cells.assign(static_cast<std::size_t>(columns * rows), 0x1FB0);
    auto put = [&](int column, int row, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Without the cast to an unsigned byte, a character above 0x7F could be sign-extended
            // and overwrite the attribute.
            shot.cells[row * columns + column + i] = static_cast<std::uint16_t>(0x1F00 | static_cast<std::uint8_t>(text[i]));
        }
    };
    // Blanks the shade across the title row first, so the gaps between the two texts are expected
    // to be spaces.
    put(0, 0, std::string(columns, ' '));
    put(0, 0, "PC BRUMVEL.");
    put(48, 0, "WIN95 INSTALL V1.0b  2 Nov 1995.");
    for (int i = 0; i < 5; ++i) {
        put(entry_column, first_row + 2 * i, g_menu_entries[i]);
    }
    return shot;
}

// Returns the place as text, not a bool, so that comparing with "" prints the column, row and row
// content on failure. The bounds come from expected, so seen must be at least as large.
std::string describe_difference(const ScreenShot& seen, const ScreenShot& expected)
{
    for (int r = 0; r < expected.rows; ++r) {
        for (int c = 0; c < expected.columns; ++c) {
            if (seen.cells[r * seen.columns + c] != expected.cells[r * expected.columns + c]) {
                return "first difference at " + std::to_string(c) + "," + std::to_string(r) + ": row is |" +
                       seen.row_text(r) + "|";
            }
        }
    }
    return "";
}

TEST(StartUp, TheMenuScreenOnEverySize)
{
    // The entries start at row (rows - 10) / 2, rounded down: 7 for 25 rows, 16 for 43, 20 for 50.
    // Extra columns shift them by half: 19 + (132 - 80) / 2 = 45.
    struct Case {
        int columns, rows, entry_column, first_row;
    } cases[] = {{80, 25, 19, 7}, {80, 43, 19, 16}, {80, 50, 19, 20}, {132, 25, 45, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        LauncherRun run = run_launcher(c.columns, c.rows, keys("e"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, title_line);
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(run.shots.size(), 2u);  // the menu's wait, and the screen given back
        ScreenShot expected = menu_screen(c.columns, c.rows, c.entry_column, c.first_row);
        EXPECT_EQ(describe_difference(run.shots[0], expected), "");
        EXPECT_FALSE(run.shots[0].cursor_visible);
        EXPECT_TRUE(screen_given_back(run));
    }
}

TEST(StartUp, ScreensNarrowerThan80ColumnsAreRefused)
{
    // 79 is the widest size refused, next to the 80 accepted above. No keys are supplied, because
    // the refusal has to come before any wait for one.
    LauncherRun run = run_launcher(79, 25, {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, title_line + "Must be in at least 80 column mode");
    ASSERT_EQ(run.shots.size(), 1u);  // only the screen given back
    EXPECT_TRUE(screen_given_back(run));
}

TEST(StartUp, MenuChoicesEndWithTheirStatus)
{
    struct Case {
        char key;
        int status;
    } cases[] = {{'e', 0}, {'E', 0}, {'i', 1}, {'I', 1}, {'p', 2}, {'P', 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The first five keys must leave the menu waiting. If one of them ended it with a fixed
        // status, the cases for the other statuses would fail.
        LauncherRun run = run_launcher(80, 25, keys({KEY_ESC, KEY_ENTER, KEY_UP, KEY_F1, us_key_code('a'), us_key_code(c.key)}));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, title_line);
        EXPECT_EQ(run.err, "");
    }
}

// One call of exit_with_status: the code and message passed in, then the status and standard
// output the parent sees.
struct ExitCase {
    int code;
    std::string message;
    int status;
    std::string out;
};

TEST(Exits, StatusesAndTheirLines)
{
    std::string long_message(600, 'm');
    // A status keeps the low eight bits, so -1 arrives as 255. Code 7 ends quietly with 0 here. In
    // the two long rows the message is cut but the total is 512 characters both times: 8 + 500 + 4
    // for "Reading ", the text and its ending, and 511 + 1 for the bare message.
    const ExitCase cases[] = {
        {0, "", 0, ""},
        {0, "bye", 0, "bye"},
        {1, "", 1, ""},
        {2, "", 2, ""},
        {3, "", 3, ""},
        {3, "C:", 3, "C:\n"},
        {4, "1024", 4, "Not enough memory for malloc of 1024 bytes!\n\n\n"},
        {5, "x", 5, "Reading x!\n\n\n"},
        {6, "y", 6, "Writing y!\n\n\n"},
        {7, "anything", 0, ""},
        {8, "x", 8, "Undefined error x!\n\n\n"},
        {9, "x", 9, "Undefined error x!\n\n\n"},
        {-1, "x", 255, "Undefined error x!\n\n\n"},
        // Too long for the buffers: cut, keeping the line's own ending.
        {5, long_message, 5, "Reading " + std::string(511 - 8 - 3, 'm') + "!\n\n\n"},
        {1, long_message, 1, std::string(511, 'm') + "\n"},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.message.substr(0, 10));
        ChildResult result = run_in_child([&] { exit_with_status(c.code, "%s", c.message.c_str()); });
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST(Exits, FatalErrorWritesItsLineAndEndsWith7)
{
    ChildResult result = run_in_child([] { fatal_error("Opening <%s>", "README.TXT"); });
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(result.err, "\n  ERROR\tOpening <README.TXT>!\n");
    EXPECT_EQ(result.out, "");

    // Just the formatted message is cut, to 1023 characters; the prefix and the closing "!\n" stay
    // whole.
    std::string long_message(2000, 'q');
    result = run_in_child([&] { fatal_error("%s", long_message.c_str()); });
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(result.err, "\n  ERROR\t" + std::string(1023, 'q') + "!\n");
}

TEST(Exits, FatalErrorAfterTheScreenWasTakenGivesItBackFirst)
{
    HeadlessConsole console(80, 25);
    ChildResult result = run_in_child([&] {
        pc_power_on(console);
        screen_init(0);
        screen_hide_cursor();
        g_main_window = new Window(FRAME_NONE, 0, 0, 80, 25, 0x1F, nullptr, 0);
        screen_fill(0, 0, 80, 25, 0x1F, 0xB0);
        // Set after the shade was drawn, so the reports come from what is presented from here on,
        // while the error is being handled.
        console.on_present = [](const HeadlessConsole& shown) {
            child_report(shown.row_text(0) + (shown.cursor().visible ? "visible" : "hidden"));
        };
        fatal_error("Reading <%s>", "X");
    });
    EXPECT_EQ(result.status, 7);
    std::string blank_row_and_cursor(80, ' ');
    EXPECT_EQ(result.report, blank_row_and_cursor.append("visible"));
}

TEST(Exits, RestoreScreenTwiceOrBeforeTheWindowChangesNothing)
{
    HeadlessConsole console(80, 25);
    pc_power_on(console);
    screen_init(0);
    screen_hide_cursor();
    restore_screen();
    // With no main window yet, the call must not undo the hidden cursor: the count stays at 1.
    EXPECT_EQ(g_screen.hide_count, 1);
    EXPECT_FALSE(console.released);
    g_main_window = new Window(FRAME_NONE, 0, 0, 80, 25, 0x1F, nullptr, 0);
    screen_fill(0, 0, 80, 25, 0x1F, 0xB0);
    restore_screen();
    EXPECT_EQ(g_main_window, nullptr);
    EXPECT_EQ(g_screen.hide_count, 0);
    // 0x0720 is a space in attribute 0x07, which shows that the shade was cleared.
    EXPECT_EQ(console.cell(5, 5), 0x0720);
    // Draws and hides again so that a repeated restore would be noticed: it would wipe the 0x4E78
    // cells ('x' is 0x78) and lower the count.
    screen_fill(0, 0, 80, 25, 0x4E, 'x');
    screen_hide_cursor();
    restore_screen();
    EXPECT_EQ(console.cell(5, 5), 0x4E78);
    EXPECT_EQ(g_screen.hide_count, 1);
}

TEST(BreakGuard, ARealSigintSetsTheFlagAndEndsTheWait)
{
    HeadlessConsole console(80, 25);
    // Signal handling belongs to the whole process, so the guard is tried in a child and the test
    // runner keeps its own.
    ChildResult result = run_in_child([&] {
        pc_power_on(console);
        install_break_guard();
        InterruptVector installed = dos_get_vector(0x1B);
        install_break_guard();  // a second call changes nothing
        InterruptVector again = dos_get_vector(0x1B);
        bool same = again.selector == installed.selector && again.offset == installed.offset;
        std::raise(SIGINT);
        std::string seen = std::to_string(g_break_pressed.load());
        // Must return 0 at once instead of blocking, although no key was ever typed, and leave the
        // keyboard queue empty.
        seen += " " + std::to_string(bios_read_key());
        seen += pc_keyboard_empty() ? " empty" : " more";
        seen += same ? " same" : " moved";
        remove_break_guard();
        remove_break_guard();
        // A null new action makes sigaction read the current handler without changing it.
        struct sigaction now;
        sigaction(SIGINT, nullptr, &now);
        seen += now.sa_handler == SIG_DFL ? " default" : " other";
        child_report(seen);
        std::exit(0);
    });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.report, "1 0 empty same default");
}

TEST(BreakGuard, NothingIsInstalledWhenInterruptsAreIgnored)
{
    HeadlessConsole console(80, 25);
    ChildResult result = run_in_child([&] {
        pc_power_on(console);
        // A process can be started with SIGINT ignored, and the guard must respect that: the raise
        // leaves the flag at 0, no vector is saved and no key is queued.
        std::signal(SIGINT, SIG_IGN);
        install_break_guard();
        std::raise(SIGINT);
        struct sigaction now;
        sigaction(SIGINT, nullptr, &now);
        child_report(std::to_string(g_break_pressed.load()) + (is_null(g_saved_break_vector) ? " null" : " set") +
                     (now.sa_handler == SIG_IGN ? " ignored" : " taken") + (pc_keyboard_empty() ? " empty" : " key"));
        std::exit(0);
    });
    EXPECT_EQ(result.report, "0 null ignored empty");
}

TEST(BreakGuard, TheGuardIsRemovedAtExit)
{
    HeadlessConsole console(80, 25);
    ChildResult result = run_in_child([&] {
        pc_power_on(console);
        // Registered before the guard's own, so it runs after it.
        std::atexit([] {
            struct sigaction now;
            sigaction(SIGINT, nullptr, &now);
            child_report(now.sa_handler == SIG_DFL ? "default" : "taken");
        });
        install_break_guard();
        // std::exit runs the atexit functions in reverse order of registration. Nothing here calls
        // remove_break_guard, so the default handler can be back only through the guard's own exit
        // function.
        std::exit(0);
    });
    EXPECT_EQ(result.report, "default");
}

TEST(BreakGuard, CtrlBreakInTheMenuEndsQuietly)
{
    // Ctrl-Break ends the menu with the same status 0 as the E key, and with no message.
    LauncherRun run = run_launcher(80, 25, {HeadlessConsole::ctrl_break()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, title_line);
    EXPECT_EQ(run.err, "");
}

} // namespace
