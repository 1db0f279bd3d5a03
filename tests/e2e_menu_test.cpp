/*
 * Runs the launcher binary on a terminal of the test's own, sending keys and checking the screen
 * and exit status that come back. The fixture writes the text files and points the launcher's
 * environment at the same scratch directory. Each key is sent only after a wait has seen the
 * screen it belongs to, so a key cannot outrun the launcher.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "launcher_screens.h"
#include "pty_session.h"
#include "pty_terminal.h"
#include "scratch_directory.h"

namespace {


// A game directory with both text files, and a home without a drive table.
class MenuSession : public ::testing::Test {
protected:
    ScratchDirectory scratch{"e2e"};
    // Initialised from scratch, so it must stay declared after it.
    std::filesystem::path directory = scratch.path();
    void SetUp() override
    {
        std::string readme;
        for (int i = 1; i <= 100; ++i) {
            readme += "readme line " + std::to_string(i) + "\r\n";
        }
        scratch.write("readme.txt", readme);
        // The bytes DA C4 BF are code page 437 line drawing; the viewer test expects them on
        // screen as U+250C, U+2500 and U+2510.
        scratch.write("bootdisk.txt", "\xDA\xC4\xBF boot disk\n");
    }

    PtyTerminal::Options options()
    {
        PtyTerminal::Options o;
        o.directory = directory;
        o.environment = {"HOME=" + directory.string(), "WINEPREFIX=" + (directory / "prefix").string()};
        return o;
    }
    static bool viewer_shows(PtyTerminal& terminal, const std::string& first_row)
    {
        return terminal.wait_for([&](const PtyTerminal& t) { return viewer_shown(t, first_row); });
    }
    static bool menu_shows(PtyTerminal& terminal) { return terminal.wait_for(menu_shown); }
};

TEST_F(MenuSession, AWholeSessionThroughBothFiles)
{
    PtyTerminal terminal(options());
    terminal.start({BRUMVEL_BINARY});
    ASSERT_TRUE(menu_shows(terminal)) << terminal.screen_text();

    terminal.send("R");
    ASSERT_TRUE(viewer_shows(terminal, "\u2551readme line 1 ")) << terminal.screen_text();
    EXPECT_NE(terminal.row_text(0).find("[readme.txt]"), std::string::npos);
    terminal.press(VTERM_KEY_PAGEDOWN);
    // A page is 23 lines, screen rows 1 to 23, so the top line goes from 1 to 1 + 23 = 24.
    ASSERT_TRUE(viewer_shows(terminal, "\u2551readme line 24 ")) << terminal.screen_text();
    terminal.press(VTERM_KEY_DOWN);
    ASSERT_TRUE(terminal.wait_for_text(23, "\u2551readme line 47 ")) << terminal.screen_text();
    // The full 80 columns: two borders, 14 characters of text and 64 spaces.
    EXPECT_EQ(terminal.row_text(1), "\u2551readme line 25" + std::string(64, ' ') + "\u2551");
    terminal.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shows(terminal)) << terminal.screen_text();

    terminal.send("b");
    ASSERT_TRUE(viewer_shows(terminal, "\u2551\u250C\u2500\u2510 boot disk")) << terminal.screen_text();
    terminal.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shows(terminal)) << terminal.screen_text();

    terminal.send("E");
    EXPECT_EQ(terminal.wait_exit(), 0);
    EXPECT_TRUE(session::terminal_given_back(terminal, title_line));
}

TEST_F(MenuSession, InstallAndPlayWithoutSoundEndWithTheirStatus)
{
    // Either key ends the launcher, so each case starts a new one.
    for (auto [key, status] : {std::pair{"I", 1}, std::pair{"p", 2}}) {
        SCOPED_TRACE(key);
        PtyTerminal terminal(options());
        terminal.start({BRUMVEL_BINARY});
        ASSERT_TRUE(menu_shows(terminal)) << terminal.screen_text();
        terminal.send(key);
        EXPECT_EQ(terminal.wait_exit(), status);
        EXPECT_TRUE(session::terminal_given_back(terminal, title_line));
    }
}

} // namespace
