#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bios_keys.h"
#include "break_guard.h"
#include "failing_new.h"
#include "install.h"
#include "headless_screen.h"
#include "launcher_run.h"
#include "launcher_screens.h"
#include "pc.h"
#include "scratch_directory.h"
#include "screen.h"
#include "us_keyboard.h"

namespace {


void write_file(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// The viewer on an 80x25 headless screen in a scratch directory, over a
// main window with a recognisable screen underneath.
class ViewerTest : public HeadlessScreen {
protected:
    std::filesystem::path home = std::filesystem::current_path();
    ScratchDirectory scratch{"viewer"};
    std::vector<ScreenShot> shots;

    void SetUp() override
    {
        std::filesystem::current_path(scratch.path());
        HeadlessScreen::SetUp();
        g_main_window = new Window(FRAME_NONE, 0, 0, 80, 25, 0x1F, nullptr, 0);
        screen_fill(0, 0, 80, 25, 0x1F, 0xB0);
        console.on_present = [this](const HeadlessConsole& shown) { shots.push_back(shoot(shown)); };
    }
    void TearDown() override
    {
        delete g_main_window;
        g_main_window = nullptr;
        std::filesystem::current_path(home);
    }
    // Shows name, pressing keys and then Esc; returns the screen at each wait.
    void view(const std::string& name, std::initializer_list<std::uint16_t> keys)
    {
        console.type(keys);
        console.type({KEY_ESC});
        view_text_file(name.c_str());
    }
    static std::string inner_row(const ScreenShot& shot, int row) { return shot.row_text(row + 1).substr(1, 78); }
    static std::string padded(const std::string& text) { return text + std::string(78 - text.size(), ' '); }
};

TEST_F(ViewerTest, RowsAreBuiltWithTabsLineEndsAndCuts)
{
    std::string long_line(1500, 'a');
    write_file("readme.txt", "\tA\r\n"
                             "abcde\tX\n" +
                                 std::string(77, 'x') + "\tY\n" + std::string(100, 'w') + "\n" + long_line +
                                 "\nlast line without an end");
    view("readme.txt", {});
    ASSERT_EQ(shots.size(), 1u);
    const ScreenShot& page = shots[0];
    EXPECT_EQ(inner_row(page, 0), padded("        A"));
    EXPECT_EQ(inner_row(page, 1), padded("abcde   X"));
    EXPECT_EQ(inner_row(page, 2), std::string(77, 'x') + " ");
    EXPECT_EQ(inner_row(page, 3), std::string(78, 'w'));
    // A line of more than 1023 bytes arrives in pieces, each a line.
    EXPECT_EQ(inner_row(page, 4), std::string(78, 'a'));
    EXPECT_EQ(inner_row(page, 5), std::string(78, 'a'));
    EXPECT_EQ(inner_row(page, 6), padded("last line without an end"));
    EXPECT_EQ(inner_row(page, 7), padded(""));
    EXPECT_EQ(inner_row(page, 22), padded(""));
    EXPECT_EQ(page.attribute(40, 10), 0x1F);
}

TEST_F(ViewerTest, TheFrameAndTitle)
{
    struct Case {
        const char* name;
        int open, close;
    } cases[] = {{"readme.txt", 34, 45}, {"bootdisk.txt", 33, 46}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shots.clear();
        write_file(c.name, "x\n");
        view(c.name, {});
        const ScreenShot& page = shots.at(0);
        EXPECT_EQ(page.character(0, 0), 0xC9);
        EXPECT_EQ(page.character(79, 24), 0xBC);
        EXPECT_EQ(page.character(0, 12), 0xBA);
        EXPECT_EQ(page.character(c.open, 0), '[');
        EXPECT_EQ(page.character(c.close, 0), ']');
        EXPECT_EQ(page.row_text(0).substr(c.open + 1, c.close - c.open - 1), c.name);
    }
}

TEST_F(ViewerTest, MovementKeysAtBothEndsOfTheList)
{
    std::string text;
    for (int i = 1; i <= 30; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    write_file("readme.txt", text);
    view("readme.txt", {KEY_UP, KEY_PAGE_DOWN, KEY_PAGE_DOWN, KEY_DOWN, KEY_PAGE_UP, KEY_PAD_UP, KEY_PAD_DOWN, KEY_PAD_PAGE_DOWN, KEY_PAD_PAGE_UP, KEY_PAGE_UP, 0x1C0D});
    std::vector<std::string> tops;
    for (const ScreenShot& shot : shots) {
        tops.push_back(inner_row(shot, 0).substr(0, 8));
    }
    EXPECT_EQ(tops, (std::vector<std::string>{
                        "line 1  ", "line 1  ",   // Up stops at the first line
                        "line 24 ",               // pages do not overlap
                        "line 30 ",               // the last line alone at the top
                        "line 30 ",               // Down there stays
                        "line 7  ", "line 6  ", "line 7  ",
                        "line 7  ", "line 7  ",   // the keypad's PgDn and PgUp do nothing
                        "line 1  ", "line 1  "}));
    EXPECT_EQ(inner_row(shots[3], 1), padded(""));
}

TEST_F(ViewerTest, EscGivesBackTheScreenByteForByte)
{
    write_file("readme.txt", "some text\n");
    const std::uint8_t* video = pc_linear(VIDEO_MEMORY);
    std::vector<std::uint8_t> before(video, video + 80 * 25 * 2);
    view("readme.txt", {KEY_DOWN, KEY_PAGE_DOWN});
    EXPECT_EQ(std::vector<std::uint8_t>(video, video + 80 * 25 * 2), before);
    EXPECT_TRUE(console.script.empty());
}

TEST_F(ViewerTest, AnEmptyFileIsOneBlankLine)
{
    write_file("readme.txt", "");
    view("readme.txt", {KEY_DOWN, KEY_PAGE_DOWN});
    ASSERT_EQ(shots.size(), 3u);
    for (const ScreenShot& shot : shots) {
        for (int r = 0; r < 23; ++r) {
            ASSERT_EQ(inner_row(shot, r), padded("")) << r;
        }
    }
}

// Lines of every kind where the memory file's blocks meet: one whose line
// feed is a block's last byte, lines that cross into the next block, NUL
// bytes before and after the crossing, a line too long for one string.
TEST_F(ViewerTest, LinesAreSplitAsTheFileHoldsThemWhereverTheBlocksMeet)
{
    constexpr std::size_t BLOCK = 0x4000;
    std::mt19937 random(11);
    auto line = [&random](std::size_t length) {
        std::string text(length, 'x');
        for (char& c : text) {
            c = static_cast<char>(std::uniform_int_distribution<int>(0x20, 0x7E)(random));
        }
        if (length != 0 && std::uniform_int_distribution<int>(0, 9)(random) == 0) {
            text[std::uniform_int_distribution<std::size_t>(0, length - 1)(random)] = '\0';
        }
        return text + "\n";
    };
    std::string content;
    while (content.size() < BLOCK - 300) {
        content += line(std::uniform_int_distribution<std::size_t>(0, 200)(random));
    }
    content += line(BLOCK - content.size() - 1);
    for (std::size_t crossing : {BLOCK, 2 * BLOCK, 3 * BLOCK}) {
        while (content.size() < crossing + 2000) {
            content += line(std::uniform_int_distribution<std::size_t>(0, 200)(random));
        }
    }
    content.insert(2 * BLOCK - 10, std::string("ab\0cd") + std::string(1500, 'y') + "\n");
    content.insert(BLOCK + BLOCK / 2, std::string(30, 'z') + "\n" + std::string(20, 'w') + '\0');
    content += "the end without a line feed";
    write_file("readme.txt", content);

    // The pieces of at most 1023 bytes up to each line feed, each string
    // ending at its first NUL.
    std::vector<std::string> expected;
    std::size_t at = 0;
    do {
        std::string piece = content.substr(at, 1023);
        if (std::size_t line_feed = piece.find('\n'); line_feed != std::string::npos) {
            piece.resize(line_feed + 1);
        }
        at += piece.size();
        expected.push_back(piece.substr(0, piece.find('\0')));
    } while (at < content.size());

    MemFile file("readme.txt", 0, "rb", BLOCK);
    DLList lines(1);
    std::vector<std::size_t> sizes;
    record_allocation_sizes(&sizes);
    read_lines(&file, &lines);
    record_allocation_sizes(nullptr);
    ASSERT_EQ(lines.count(), static_cast<std::int32_t>(expected.size()));
    ASSERT_EQ(sizes.size(), 2 * expected.size());
    DLNode* node = lines.head();
    for (std::size_t i = 0; i < expected.size(); ++i, node = node->next) {
        ASSERT_EQ(static_cast<const char*>(node->data), expected[i]) << "line " << i;
        // Each string takes its length and a NUL, then comes its node.
        ASSERT_EQ(sizes[2 * i], expected[i].size() + 1) << "line " << i;
        ASSERT_EQ(sizes[2 * i + 1], sizeof(DLNode)) << "line " << i;
    }
}

TEST_F(ViewerTest, TheAttributeEscapeAndControlBytes)
{
    write_file("readme.txt", "\xFF\x4E" "x\n" "a\x01" "b\n" "plain\n");
    view("readme.txt", {KEY_DOWN});
    const ScreenShot& first = shots.at(0);
    // 0xFF 0x4E draw nothing but count as two columns: the row ends two
    // cells short, and its last two cells keep the frame's fill.
    EXPECT_EQ(first.cells[1 * 80 + 1], 0x4E78);
    EXPECT_EQ(first.cells[1 * 80 + 76], 0x4E20);
    EXPECT_EQ(first.cells[1 * 80 + 77], 0x1F20);
    // A control byte is a column the window does not write: the row is
    // one cell short, and the new attribute stays for later rows.
    EXPECT_EQ(inner_row(first, 1), padded("ab"));
    EXPECT_EQ(first.attribute(1, 2), 0x4E);
    EXPECT_EQ(first.attribute(78, 2), 0x1F);
    // The next page is drawn in the window's new text attribute.
    const ScreenShot& second = shots.at(1);
    EXPECT_EQ(inner_row(second, 0), padded("ab"));
    EXPECT_EQ(second.attribute(1, 1), 0x4E);
}

LauncherRun run_in_scratch(int columns, int rows, std::vector<HeadlessConsole::Input> script,
                           std::function<void()> more_setup = {})
{
    ScratchDirectory scratch("run");
    scratch.write("readme.txt", "the readme\n");
    scratch.write("bootdisk.txt", "the boot disk\n");
    return run_launcher(columns, rows, std::move(script), [&scratch, more_setup] {
        std::filesystem::current_path(scratch.path());
        setenv("WINEPREFIX", scratch.path().c_str(), 1);
        if (more_setup) {
            more_setup();
        }
    });
}

const std::uint16_t R = us_key_code('R'), E = us_key_code('e');

TEST(MenuAndViewer, BothFilesFromTheMenuInBothCases)
{
    LauncherRun run = run_in_scratch(80, 25, keys("R\x1br\x1b" "B\x1b" "b\x1b" "e"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.shots.size(), 10u);
    const char* titles[] = {"readme.txt", "readme.txt", "bootdisk.txt", "bootdisk.txt"};
    for (int i = 0; i < 4; ++i) {
        const ScreenShot& viewer = run.shots[1 + 2 * i];
        EXPECT_NE(viewer.row_text(0).find(std::string("[") + titles[i] + "]"), std::string::npos) << i;
        EXPECT_EQ(run.shots[2 + 2 * i], run.shots[0]) << "the menu comes back unchanged, " << i;
    }
    EXPECT_EQ(run.shots[1].row_text(1).substr(1, 10), "the readme");
}

TEST(MenuAndViewer, CtrlBreakInTheViewerEndsQuietly)
{
    LauncherRun run = run_in_scratch(80, 25, {HeadlessConsole::key(R), HeadlessConsole::ctrl_break()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, title_line);
}

TEST(MenuAndViewer, AMissingFileGivesTheScreenBackAndFails)
{
    LauncherRun run = run_in_scratch(80, 25, keys({R}), [] { std::remove("readme.txt"); });
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.err, "\n  ERROR\tOpening <README.TXT>!\n");
    ASSERT_EQ(run.shots.size(), 2u);
    EXPECT_TRUE(screen_given_back(run));
}

TEST(MenuAndViewer, ATinyScreenNeverCrashes)
{
    for (int rows : {1, 2, 3, 5, 8, 9}) {
        SCOPED_TRACE(rows);
        LauncherRun run = run_in_scratch(80, rows, keys({R, KEY_DOWN, KEY_PAGE_DOWN, KEY_PAGE_UP, KEY_ESC, E}));
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_FALSE(run.shots.empty());
        if (rows == 8) {
            // Below 10 rows the entries stand on consecutive rows under the title bar.
            EXPECT_EQ(run.shots[0].row_text(1).substr(19, 3), "[I]");
            EXPECT_EQ(run.shots[0].row_text(5).substr(19, 3), "[E]");
        }
    }
}

} // namespace
