/*
 * Drives the screen routines on an emulated text console and checks both the g_screen state they
 * keep and what reaches the video cells, the console's cursor and the BIOS data area. A cell is a
 * 16-bit word with the attribute in the high byte and the character in the low one, so 0x1F41 is
 * 'A' in attribute 0x1F. Tests that set nothing else start with cells of 0x0720, a blank in
 * attribute 0x07. Columns and rows count from 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "headless_screen.h"

namespace {

class ScreenTest : public HeadlessScreen {
protected:
    std::uint16_t cell(int c, int r) { return console.cell(c, r); }
    void at(int c, int r) { screen_set_cursor(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r)); }
};

TEST_F(ScreenTest, InitReadsTheBiosDataAreaAndTheAttributeUnderTheCursor)
{
    // Byte offset (3 * 80 + 5) * 2 = 490 is column 5 of row 3. The cell and the BIOS cursor must
    // be set before screen_init, which takes its attribute from there.
    pc_poke16(VIDEO_MEMORY + (3 * 80 + 5) * 2, 0x1F41);
    bios_set_cursor_position(0, 3, 5);
    screen_init(0);
    EXPECT_EQ(g_screen.columns, 80);
    EXPECT_EQ(g_screen.last_row, 24);
    EXPECT_EQ(g_screen.cursor_column, 5);
    EXPECT_EQ(g_screen.cursor_row, 3);
    EXPECT_EQ(g_screen.attribute, 0x1F);
    EXPECT_EQ(g_screen.cursor_shape, DEFAULT_CURSOR_SHAPE);
    EXPECT_EQ(g_screen.mode, g_screen.startup_mode);
    EXPECT_EQ(g_screen.video_memory.offset, VIDEO_MEMORY);
}

// The start cell is the one checked afterwards, even when the cursor has moved to another row.
struct PutchCase {
    std::uint8_t character;
    int column, row;          // cursor before
    int end_column, end_row;  // cursor after
    bool writes;              // the cell under the start is written
    int bells;
};

TEST_F(ScreenTest, EveryControlCodeOfPutch)
{
    const PutchCase cases[] = {
        {0x01, 10, 5, 11, 5, true, 0},   // a glyph, not a control
        {0x06, 10, 5, 11, 5, true, 0},
        {0x07, 10, 5, 10, 5, false, 1},  // the bell: nothing written, cursor stays
        {0x08, 10, 5, 9, 5, false, 0},
        {0x08, 0, 5, 0, 5, false, 0},    // BS at column 0 does nothing
        {0x09, 8, 5, 16, 5, false, 0},
        {0x09, 0, 5, 8, 5, false, 0},
        {0x09, 75, 5, 79, 5, false, 0},  // stops in the last column, no new line
        {0x09, 79, 5, 79, 5, false, 0},
        {0x0A, 10, 5, 0, 6, false, 0},
        {0x0B, 10, 5, 0, 6, false, 0},
        {0x0C, 10, 5, 0, 6, false, 0},
        {0x0D, 10, 5, 0, 5, false, 0},
        {0x0E, 10, 5, 11, 5, true, 0},
        {0x1B, 10, 5, 11, 5, true, 0},
        {0x1F, 10, 5, 11, 5, true, 0},
        {0x20, 10, 5, 11, 5, true, 0},
        {0x7E, 10, 5, 11, 5, true, 0},
        {0x7F, 10, 5, 10, 5, false, 0},  // ignored
        {0x80, 10, 5, 11, 5, true, 0},
        {0xFF, 10, 5, 11, 5, true, 0},
        {'x', 79, 5, 0, 6, true, 0},     // wraps at the right edge
    };
    for (const PutchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "character 0x" << std::hex << int(c.character) << std::dec
                                        << " at " << c.column << "," << c.row);
        // A fresh machine for each case, so the start cell is 0x0720 unless screen_putch writes
        // it. Attribute 0x4E makes even a written space visible, as 0x4E20.
        pc_power_on(console);
        screen_init(0);
        screen_set_attribute(0x4E);
        console.bells = 0;
        at(c.column, c.row);
        screen_putch(c.character);
        EXPECT_EQ(g_screen.cursor_column, c.end_column);
        EXPECT_EQ(g_screen.cursor_row, c.end_row);
        EXPECT_EQ(cell(c.column, c.row), c.writes ? (c.character | 0x4E00) : 0x0720);
        EXPECT_EQ(console.bells, c.bells);
    }
}

TEST_F(ScreenTest, WritingTheBottomRightCellScrollsTheWholeScreen)
{
    at(0, 0);
    screen_putch('T');
    at(3, 24);
    screen_putch('B');
    // The attribute changes only now, so rows that moved keep 0x07 and can be told from the row
    // that the scroll blanks in 0x1F. The 'Z' is written to row 24 first and then moves up with
    // it.
    screen_set_attribute(0x1F);
    at(79, 24);
    screen_putch('Z');
    EXPECT_EQ(g_screen.cursor_column, 0);
    EXPECT_EQ(g_screen.cursor_row, 24);
    EXPECT_EQ(cell(3, 23), 0x0742);   // the old bottom row moved up
    EXPECT_EQ(cell(79, 23), 0x1F5A);
    EXPECT_EQ(cell(0, 0), 0x0720);    // row 0 is lost
    for (int c = 0; c < 80; ++c) {
        ASSERT_EQ(cell(c, 24), 0x1F20) << c;  // new row blank in the current attribute
    }
}

TEST_F(ScreenTest, LineFeedOnTheLastRowScrolls)
{
    at(3, 24);
    screen_putch('B');
    at(10, 24);
    screen_putch('\n');
    EXPECT_EQ(g_screen.cursor_column, 0);
    EXPECT_EQ(g_screen.cursor_row, 24);
    EXPECT_EQ(cell(3, 23), 0x0742);
}

TEST_F(ScreenTest, PrintfWritesTabsToTheNextStop)
{
    screen_set_attribute(0x1F);
    at(0, 0);
    screen_printf("%s\t%d", "ab", 7);
    // "ab" ends at column 2 and the tab moves on to column 8. It writes nothing, so the six spaces
    // are cells that were blank before.
    EXPECT_EQ(console.row_text(0).substr(0, 9), "ab      7");
    EXPECT_EQ(cell(8, 0), 0x1F37);
}

TEST_F(ScreenTest, CursorHidingNests)
{
    std::uint16_t shape = 0x0B0C;
    screen_set_cursor_shape(shape);
    screen_hide_cursor();
    // Two hides need two shows: the first show leaves the cursor hidden, and only the one that
    // brings the count back to 0 restores the shape.
    screen_hide_cursor();
    EXPECT_EQ(pc_peek16(BDA_CURSOR_SHAPE), CURSOR_HIDDEN);
    screen_show_cursor();
    EXPECT_EQ(pc_peek16(BDA_CURSOR_SHAPE), CURSOR_HIDDEN);
    screen_show_cursor();
    EXPECT_EQ(pc_peek16(BDA_CURSOR_SHAPE), shape);

    // A show without a hide goes below 0: the shape stays, placing does
    // nothing, and the next hide only brings the count back.
    screen_show_cursor();
    EXPECT_EQ(g_screen.hide_count, -1);
    // Setting the cursor changes only the position in g_screen. screen_place_cursor passes it on
    // to the console, and with the count at -1 it does not, so the console's cursor is still at
    // column 0.
    at(7, 8);
    screen_place_cursor();
    EXPECT_EQ(console.cursor().column, 0);
    screen_hide_cursor();
    EXPECT_EQ(g_screen.hide_count, 0);
    EXPECT_EQ(pc_peek16(BDA_CURSOR_SHAPE), shape);
    screen_place_cursor();
    EXPECT_EQ(console.cursor().column, 7);
    EXPECT_EQ(console.cursor().row, 8);
}

TEST_F(ScreenTest, RectanglesFillSaveAndRestore)
{
    // The arguments are column, row, width, height, attribute and character: columns 2 to 5 of
    // rows 3 and 4.
    screen_fill(2, 3, 4, 2, 0x1F, 0xB0);
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            bool inside = c >= 2 && c < 6 && r >= 3 && r < 5;
            ASSERT_EQ(cell(c, r), inside ? 0x1FB0 : 0x0720) << c << "," << r;
        }
    }
    // Two bytes a cell, so the whole screen takes 4000.
    std::vector<std::uint8_t> saved(80 * 25 * 2);
    screen_save(saved.data(), 0, 0, 80, 25);
    screen_fill(0, 0, 80, 25, 0x4E, 'x');
    screen_restore(saved.data(), 0, 0, 80, 25);
    EXPECT_EQ(cell(2, 3), 0x1FB0);
    EXPECT_EQ(cell(0, 0), 0x0720);

    // A width or height of 0 fills nothing; it must not count down through 0 and run on.
    screen_fill(0, 0, 0, 25, 0x4E, 'x');
    screen_fill(0, 0, 80, 0, 0x4E, 'x');
    EXPECT_EQ(cell(0, 0), 0x0720);
}

TEST_F(ScreenTest, RectanglesOffTheScreenWrapWithinVideoMemory)
{
    // Far below the screen, rows run past the last 16-bit offset and go on
    // at offset 0, as the address does; nothing reaches past video memory.
    screen_fill(250, 400, 255, 255, 0x4E, 'x');
    // Row 400, column 250 is byte 400 * 160 + 500 = 64500. The fifth row covers bytes 65140 to
    // 65649, the first to cross 65536, and so reaches cell 0,0.
    EXPECT_EQ(cell(0, 0), 0x4E78);
    const std::uint8_t* video = pc_linear(VIDEO_MEMORY);
    std::vector<std::uint8_t> before(video, video + VIDEO_MEMORY_SIZE);
    std::vector<std::uint8_t> saved(255 * 255 * 2);
    // Rows 510 bytes wide start 160 bytes apart, so they overlap and many cells are saved more
    // than once. The copies agree because saving changes nothing, and restoring them in turn
    // brings back the same memory.
    screen_save(saved.data(), 250, 400, 255, 255);
    screen_fill(250, 400, 255, 255, 0x11, 'y');
    screen_restore(saved.data(), 250, 400, 255, 255);
    EXPECT_EQ(std::vector<std::uint8_t>(video, video + VIDEO_MEMORY_SIZE), before);
}

TEST_F(ScreenTest, FramesDrawCornersEdgesAndClearTheInside)
{
    screen_fill(0, 0, 80, 25, 0x07, 'x');
    // Width 3 and height 2 measure the inside, so the frame takes 5 by 4 cells. The string gives
    // the top, middle and bottom rows in threes: left, repeated centre, right.
    screen_frame(1, 1, 3, 2, 0x1F, "ABCDEFGHI");
    const char* expected[] = {"ABBBC", "DEEEF", "DEEEF", "GHHHI"};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(cell(1 + c, 1 + r), 0x1F00 | static_cast<std::uint8_t>(expected[r][c])) << c << "," << r;
        }
    }
    EXPECT_EQ(cell(6, 1), 0x0778);

    // With no inside, only the four corners are drawn; the 'x' beside them is left from the first
    // fill.
    screen_frame(10, 10, 0, 0, 0x1F, "ABCDEFGHI");
    EXPECT_EQ(console.row_text(10).substr(10, 3), "ACx");
    EXPECT_EQ(console.row_text(11).substr(10, 3), "GIx");
}

TEST_F(ScreenTest, ScrollRegionMovesRowsAndBlanksWithZero)
{
    for (int r = 0; r < 25; ++r) {
        // Row r is filled with the letter 'A' + r, so row 2 holds 'C' and row 5 holds 'F'.
        screen_fill(0, static_cast<std::uint16_t>(r), 80, 1, 0x07, static_cast<std::uint8_t>('A' + r));
    }
    // A negative count moves rows down within columns 10 to 19 and rows 2 to 5, both ends
    // included. Row 5 takes the 'E' of row 4, its own 'F' is lost, and cells just outside keep
    // their letters.
    screen_scroll_region(-1, 10, 2, 19, 5, 0x1F);
    EXPECT_EQ(cell(10, 2), 0x1F20);
    EXPECT_EQ(cell(10, 3), 0x0700 | 'C');
    EXPECT_EQ(cell(19, 5), 0x0700 | 'E');
    EXPECT_EQ(cell(20, 5), 0x0700 | 'F');
    EXPECT_EQ(cell(10, 6), 0x0700 | 'G');

    // Scrolling back up does not recover the lost 'F': row 5 comes out blank in the new attribute.
    screen_scroll_region(1, 10, 2, 19, 5, 0x2E);
    EXPECT_EQ(cell(10, 2), 0x0700 | 'C');
    EXPECT_EQ(cell(10, 5), 0x2E20);

    screen_scroll_region(0, 0, 0, 79, 24, 0x30);
    EXPECT_EQ(cell(0, 0), 0x3020);
    EXPECT_EQ(cell(79, 24), 0x3020);
    EXPECT_EQ(g_screen.cursor_column, 0);
}

} // namespace
