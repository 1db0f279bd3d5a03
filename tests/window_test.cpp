/*
 * Runs real Window objects over a headless console and checks the cells, cursor and attributes
 * they leave behind. The fixture first paints each row with its own letter and attribute, so a
 * lost or wrongly restored cell shows up in a comparison. A cell is a 16-bit value, attribute in
 * the high byte and character in the low byte. The editing test queues its keys first, then
 * edit_field consumes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bios_keys.h"
#include "headless_screen.h"

namespace {

class WindowTest : public HeadlessScreen {
protected:
    void SetUp() override
    {
        HeadlessScreen::SetUp();
        // A recognisable screen underneath every window.
        for (int r = 0; r < 25; ++r) {
            // Row 0 is 'a' in attribute 0x00, row 10 is 'k' in 0x0A and row 24 is 'y' in 0x18.
            screen_fill(0, static_cast<std::uint16_t>(r), 80, 1, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>('a' + r));
        }
    }
    std::vector<std::uint16_t> screen() const
    {
        std::vector<std::uint16_t> cells;
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                cells.push_back(console.cell(c, r));
            }
        }
        return cells;
    }
    std::string text(int column, int row, int length) const { return console.row_text(row).substr(column, length); }
};

TEST_F(WindowTest, FiveFrameStyles)
{
    // Each string reads as three rows of three, left to right and top to bottom, with the space as
    // the inner cell. A 3 x 3 window shows each of the nine exactly once.
    const char* drawn[] = {
        "\xC9\xCD\xBB\xBA \xBA\xC8\xCD\xBC", "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9", "\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB",
        "\xD5\xCD\xB8\xB3 \xB3\xD4\xCD\xBE", "\xD6\xC4\xB7\xBA \xBA\xD3\xC4\xBD",
    };
    for (std::uint8_t style = 1; style <= 5; ++style) {
        SCOPED_TRACE(int(style));
        Window window(style, 10, 5, 3, 3, 0x1F, nullptr, 0);
        std::string seen = text(10, 5, 3) + text(10, 6, 3) + text(10, 7, 3);
        EXPECT_EQ(seen, drawn[style - 1]);
        EXPECT_EQ(console.attribute(11, 6), 0x1F);
        EXPECT_EQ(window.inner_left, 11);
        EXPECT_EQ(window.inner_top, 6);
        EXPECT_EQ(window.inner_width, 1);
        EXPECT_EQ(window.inner_height, 1);
    }
}

TEST_F(WindowTest, TitlesAreCentredAndCut)
{
    // Bracket columns follow from the title length: for 10 characters in width 80, '[' is at 1 +
    // (80 - 10 - 4) / 2 = 34 and ']' at 34 + 10 + 1 = 45.
    struct Case {
        const char* title;
        std::uint8_t width;
        int open_bracket, close_bracket;
    } cases[] = {
        {"readme.txt", 80, 34, 45},
        {"bootdisk.txt", 80, 33, 46},
        {"odd", 10, 2, 6},               // the extra column goes on the right
        {"a title far too long", 10, 1, 8},  // cut to width - 4, filling the inner width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Window window(FRAME_DOUBLE, 0, 0, c.width, 5, 0x1F, c.title, 0);
        EXPECT_EQ(console.character(c.open_bracket, 0), '[');
        EXPECT_EQ(console.character(c.close_bracket, 0), ']');
        int n = c.close_bracket - c.open_bracket - 1;
        EXPECT_EQ(text(c.open_bracket + 1, 0, n), std::string(c.title).substr(0, n));
        EXPECT_STREQ(window.title, c.title);
    }
}

TEST_F(WindowTest, DestroyingGivesBackEveryCellInReverseOrder)
{
    std::vector<std::uint16_t> original = screen();
    // Heap objects let the test choose the order of destruction. The inner window lies wholly
    // inside the outer one, so the cells it saved are the outer window's and must go back first.
    Window* outer = new Window(FRAME_DOUBLE, 5, 3, 40, 12, 0x1F, "outer", 0);
    std::vector<std::uint16_t> with_outer = screen();
    Window* inner = new Window(FRAME_SINGLE, 10, 5, 20, 6, 0x4E, "inner", 0);
    inner->goto_xy(0, 0);
    inner->put_string("hello");
    delete inner;
    EXPECT_EQ(screen(), with_outer);
    delete outer;
    EXPECT_EQ(screen(), original);

    Window frameless(FRAME_NONE, 0, 0, 80, 25, 0x1F, nullptr, 0);
    EXPECT_EQ(screen(), original);
    EXPECT_EQ(g_screen.attribute, 0x1F);
}

TEST_F(WindowTest, TextWrapsAndStopsOrScrollsAtTheBottom)
{
    Window window(FRAME_SINGLE, 0, 0, 6, 4, 0x1F, nullptr, 0);  // inner 4 x 2
    window.goto_xy(0, 0);
    // After 'h' the cursor would be on row 2 of a two-row area, so it is held at row 1, column 0,
    // and "ij" lands on "ef".
    window.put_string("abcdefghij");
    EXPECT_EQ(text(1, 1, 4), "abcd");
    EXPECT_EQ(text(1, 2, 4), "ijgh");  // past the last row, text keeps overwriting it
    EXPECT_EQ(console.character(5, 1), 0xB3);  // the frame is never touched

    Window scrolling(FRAME_SINGLE, 10, 0, 6, 4, 0x2E, nullptr, 1);
    scrolling.goto_xy(0, 0);
    scrolling.put_string("abcdefghij");
    EXPECT_EQ(text(11, 1, 4), "efgh");
    EXPECT_EQ(text(11, 2, 4), "ij  ");
    EXPECT_EQ(console.attribute(14, 2), 0x2E);
    EXPECT_EQ(scrolling.cursor_row, 1);
    EXPECT_EQ(scrolling.cursor_column, 2);
}

TEST_F(WindowTest, TabWrapsInAWindowUnlikeTheDriver)
{
    Window window(FRAME_SINGLE, 0, 0, 12, 5, 0x1F, nullptr, 0);  // inner width 10
    window.goto_xy(3, 0);
    window.write_char('\t');
    EXPECT_EQ(window.cursor_column, 8);
    window.write_char('\t');
    EXPECT_EQ(window.cursor_column, 0);
    EXPECT_EQ(window.cursor_row, 1);
}

TEST_F(WindowTest, ControlCharactersAndTheAttributeEscape)
{
    Window first(FRAME_NONE, 0, 10, 80, 5, 0x1F, nullptr, 0);
    first.goto_xy(0, 0);
    // The literal is split after \x7f because the 'c' would otherwise be read as another hex
    // digit. The window is frameless and not cleared, so the skipped cell still shows the 'k' of
    // row 10.
    first.put_string("a\a\bb\x7f" "c\r" "d");
    EXPECT_EQ(text(0, 10, 5), "dbkc" "k");  // BEL and BS nothing; 0x7F skips a cell; CR homes
    EXPECT_EQ(console.bells, 0);

    first.goto_xy(0, 1);
    first.put_string("\xFF\x4E" "x\xFF");
    EXPECT_EQ(console.cell(0, 11), 0x4E78);
    EXPECT_EQ(first.text_attribute, 0x4E);
    EXPECT_TRUE(g_attribute_escape);

    // The escape is the module's, not the window's: the next character
    // given to any window is taken as its attribute.
    Window second(FRAME_NONE, 0, 20, 80, 5, 0x1F, nullptr, 0);
    second.goto_xy(0, 0);
    second.put_string("\x2Ey");
    EXPECT_FALSE(g_attribute_escape);
    EXPECT_EQ(second.text_attribute, 0x2E);
    EXPECT_EQ(console.cell(0, 20), 0x2E79);
}

TEST_F(WindowTest, CursorOperations)
{
    Window window(FRAME_DOUBLE, 0, 0, 12, 6, 0x1F, nullptr, 0);  // inner 10 x 4
    window.goto_xy(3, 200);
    EXPECT_EQ(window.cursor_row, 3);
    // Column 10 is one past the inner width, so it becomes column 0 of the next row; the frame
    // then adds 1 to each for the screen position.
    window.goto_xy(10, 1);
    EXPECT_EQ(window.cursor_column, 0);
    EXPECT_EQ(window.cursor_row, 2);
    EXPECT_EQ(g_screen.cursor_column, 1);
    EXPECT_EQ(g_screen.cursor_row, 3);

    EXPECT_EQ(window.row(0xFF), 2);
    EXPECT_EQ(window.row(9), 9);  // stored as given, beyond the inner area
    EXPECT_EQ(window.column(0xFF), 0);

    window.goto_xy(4, 1);
    window.put_string("abc");
    window.goto_xy(0, 1);
    window.clear_to_eol();
    EXPECT_EQ(text(1, 2, 10), "          ");
    window.goto_xy(2, 2);
    window.clear();
    EXPECT_EQ(window.cursor_column, 0);
    EXPECT_EQ(window.cursor_row, 0);
    EXPECT_EQ(console.character(0, 1), 0xBA);

    EXPECT_EQ(window.set_attribute(0x4E), 0x1F);
    EXPECT_EQ(g_screen.attribute, 0x4E);
    EXPECT_EQ(window.frame_attribute, 0x1F);
}

TEST_F(WindowTest, WritingIntoTheBottomRightCornerScrollsTheScreen)
{
    Window window(FRAME_NONE, 0, 0, 80, 25, 0x1F, nullptr, 0);
    window.goto_xy(79, 24);
    // scrolls is 0 in this window, so the scroll seen here comes from the screen layer's handling
    // of its last cell, not from Window::scroll.
    window.write_char('z');
    EXPECT_EQ(console.cell(79, 23), 0x1F7A);
    EXPECT_EQ(console.cell(0, 24), 0x1F20);
}

TEST_F(WindowTest, EditFieldKeyByKey)
{
    Window window(FRAME_NONE, 0, 0, 80, 25, 0x1F, nullptr, 0);
    char buffer[11] = "abc       ";
    console.type({'x', KEY_DELETE, KEY_BACKSPACE, KEY_ENTER});
    int cursor_seen = -1;
    std::vector<std::string> fields;
    // The list below has one entry per key read, each taken before that key acts. The text starts
    // at column 6: field column 3 plus a prompt of 3.
    console.on_present = [&](const HeadlessConsole& shown) {
        fields.push_back(shown.row_text(2).substr(3 + 3, 10));
        cursor_seen = shown.cursor().column;
    };
    g_screen.hide_count = 1;
    EXPECT_EQ(window.edit_field(3, 2, 10, buffer, "ab>"), KEY_ENTER);
    // 'x' replaces 'a' and moves p to 1, Delete removes the 'b' there, and Backspace removes the
    // 'x'. Enter then cuts at p = 0, leaving an empty string.
    EXPECT_EQ(fields, (std::vector<std::string>{"abc       ", "xbc       ", "xc        ", "c         "}));
    EXPECT_EQ(cursor_seen, 6);  // after Backspace, p is 0: just after the prompt
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(g_screen.hide_count, 1);

    char kept[11] = "abc       ";
    console.type({KEY_END, 'y', KEY_ESC});
    EXPECT_EQ(window.edit_field(3, 2, 10, kept, "ab>"), KEY_ESC);
    EXPECT_STREQ(kept, "abc       ");  // typed at p = width: dropped

    // p goes 10, 9, 8, 0, 1, so 'Z' replaces 'b'. Leaving by a key other than Enter keeps both the
    // edit and the padding.
    console.type({KEY_END, KEY_LEFT, KEY_LEFT, KEY_HOME, KEY_RIGHT, 'Z', KEY_F1});
    EXPECT_EQ(window.edit_field(3, 2, 10, kept, "ab>"), KEY_F1);
    EXPECT_STREQ(kept, "aZc       ");
}

TEST_F(WindowTest, WindowsTheLauncherNeverMakesStayInVideoMemory)
{
    std::vector<std::uint16_t> original = screen();
    {
        // The block ends before the final check so that the destructors run, newest first, which
        // matters because tiny lies on top of odd_style.
        Window odd_style(9, 10, 10, 5, 5, 0x1F, "x", 0);  // drawn as no frame, title undrawn
        EXPECT_EQ(odd_style.inner_width, 5);
        Window tiny(FRAME_DOUBLE, 10, 10, 1, 1, 0x1F, "title", 0);  // no room for a frame
        EXPECT_EQ(tiny.inner_width, 0);
        EXPECT_EQ(tiny.inner_height, 0);
        tiny.goto_xy(0, 0);
        tiny.put_string("text");
        Window narrow(FRAME_SINGLE, 20, 10, 3, 3, 0x1F, "title", 0);  // too narrow for its title
        EXPECT_EQ(text(20, 10, 3), "\xDA\xC4\xBF");
        Window empty(FRAME_SINGLE, 30, 10, 2, 2, 0x1F, nullptr, 0);
        empty.goto_xy(0, 0);
        empty.put_string("x");
        empty.scroll();
        empty.clear();
    }
    EXPECT_EQ(screen(), original);
}

} // namespace
