#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "pty_terminal.h"

namespace {

const std::string title = "PC BRUMVEL.                                     WIN95 INSTALL V1.0b  2 Nov 1995.";

// A game directory with both text files, and a home without a drive table.
class MenuSession : public ::testing::Test {
protected:
    std::filesystem::path directory;
    void SetUp() override
    {
        char name[] = "/tmp/brumvel-e2e-XXXXXX";
        directory = mkdtemp(name);
        std::string readme;
        for (int i = 1; i <= 100; ++i) {
            readme += "readme line " + std::to_string(i) + "\r\n";
        }
        std::ofstream(directory / "readme.txt", std::ios::binary) << readme;
        std::ofstream(directory / "bootdisk.txt", std::ios::binary) << "\xDA\xC4\xBF boot disk\n";
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    PtyTerminal::Options options()
    {
        PtyTerminal::Options o;
        o.directory = directory;
        o.environment = {"HOME=" + directory.string(), "WINEPREFIX=" + (directory / "prefix").string()};
        return o;
    }
    // Only the empty line and the title line are left on the normal screen.
    static void expect_only_the_title(const PtyTerminal& terminal)
    {
        EXPECT_FALSE(terminal.alternate_screen());
        EXPECT_EQ(terminal.row_text(0), "");
        EXPECT_EQ(terminal.row_text(1), title);
        for (int r = 2; r < terminal.rows(); ++r) {
            EXPECT_EQ(terminal.row_text(r), "") << "row " << r;
        }
        EXPECT_TRUE(terminal.cursor().visible);
        EXPECT_TRUE(terminal.modes_as_found());
    }
    // A screen is complete once its last row is drawn: the frame's bottom
    // for the viewer, the backdrop for the menu.
    static bool viewer_shows(PtyTerminal& terminal, const std::string& first_row)
    {
        return terminal.wait_for([&](const PtyTerminal& t) {
            return t.row_text(1).find(first_row) != std::string::npos && t.row_text(24).find("\u255A") == 0;
        });
    }
    static bool menu_shows(PtyTerminal& terminal)
    {
        return terminal.wait_for([](const PtyTerminal& t) {
            return t.row_text(15).find("\u2591[E] Exit.\u2591") != std::string::npos &&
                   t.row_text(24).find("\u2591\u2591\u2591") == 0;
        });
    }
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
    ASSERT_TRUE(viewer_shows(terminal, "\u2551readme line 24 ")) << terminal.screen_text();
    terminal.press(VTERM_KEY_DOWN);
    ASSERT_TRUE(terminal.wait_for_text(23, "\u2551readme line 47 ")) << terminal.screen_text();
    EXPECT_EQ(terminal.row_text(1), "\u2551readme line 25" + std::string(64, ' ') + "\u2551");
    terminal.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shows(terminal)) << terminal.screen_text();

    terminal.send("b");
    ASSERT_TRUE(viewer_shows(terminal, "\u2551\u250C\u2500\u2510 boot disk")) << terminal.screen_text();
    terminal.press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shows(terminal)) << terminal.screen_text();

    terminal.send("E");
    EXPECT_EQ(terminal.wait_exit(), 0);
    expect_only_the_title(terminal);
}

TEST_F(MenuSession, InstallAndPlayWithoutSoundEndWithTheirStatus)
{
    for (auto [key, status] : {std::pair{"I", 1}, std::pair{"p", 2}}) {
        SCOPED_TRACE(key);
        PtyTerminal terminal(options());
        terminal.start({BRUMVEL_BINARY});
        ASSERT_TRUE(menu_shows(terminal)) << terminal.screen_text();
        terminal.send(key);
        EXPECT_EQ(terminal.wait_exit(), status);
        expect_only_the_title(terminal);
    }
}

} // namespace
