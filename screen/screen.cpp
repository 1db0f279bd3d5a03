/*
 * Draws text and rectangles by writing character and attribute pairs into video memory, with
 * g_screen as the state that the functions share. screen_init must come first, as cell addresses
 * depend on the columns and video memory it records. Text output moves a logical cursor, which
 * reaches the display when screen_place_cursor is called. Rectangles go through for_each_row and
 * for_each_piece, which turn coordinates into runs of host memory; scrolling and the cursor's
 * shape are left to the BIOS calls.
 */
#include "screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dos.h"
#include "pc.h"

ScreenState g_screen = {0, 0, 0, 0, 0, 0x0006, {0, 0}, 0, 0, 0, 0};

namespace {

// Every cell is addressed by a 16-bit offset from the start of video
// memory, so no offset leaves the 64 KiB behind it: a cell off the visible
// screen lands in video memory that is not shown.
std::uint8_t* cell_at(std::uint16_t offset) { return pc_linear(g_screen.video_memory.offset + offset); }

std::uint16_t offset_of(std::uint32_t column, std::uint32_t row)
{
    // A cell takes two bytes, so with 80 columns column 5 of row 2 is at (2 * 80 + 5) * 2 = 330.
    // The cast wraps larger results to 16 bits.
    return static_cast<std::uint16_t>((row * g_screen.columns + column) * 2);
}

// Hands one row of cells to op as pieces of host memory; a row that runs
// past the last 16-bit offset goes on at offset 0, as the address does.
template <class Op>
void for_each_piece(std::uint16_t offset, std::uint32_t cells, Op op)
{
    std::uint32_t bytes = cells * 2;
    std::uint32_t done = 0;
    while (done < bytes) {
        // Four cells at offset 0xFFFC make two pieces: 4 bytes up to the end of video memory, then
        // 4 bytes at offset 0. Op also gets the bytes already done, which tells a copy where it
        // stands in its own buffer.
        std::uint32_t n = std::min(bytes - done, VIDEO_MEMORY_SIZE - offset);
        op(cell_at(offset), n, done);
        done += n;
        offset = static_cast<std::uint16_t>(offset + n);
    }
}

// Calls op for each row of a rectangle with the row's first offset.
template <class Op>
void for_each_row(std::uint16_t left, std::uint16_t top, std::uint16_t height, Op op)
{
    std::uint16_t offset = offset_of(left, top);
    for (std::uint16_t r = 0; r < height; ++r) {
        op(offset, r);
        offset = static_cast<std::uint16_t>(offset + g_screen.columns * 2);
    }
}

void fill_row(std::uint16_t offset, std::uint32_t cells, std::uint8_t character, std::uint8_t attribute)
{
    for_each_piece(offset, cells, [&](std::uint8_t* cell, std::uint32_t n, std::uint32_t) {
        // Offsets and lengths are even, so a piece never splits a cell and the steps of two stay
        // on character bytes.
        for (std::uint32_t i = 0; i < n; i += 2) {
            cell[i] = character;
            cell[i + 1] = attribute;
        }
    });
}

void new_line()
{
    // On the last row the text moves up instead and the cursor's row stays as it is.
    if (g_screen.cursor_row < g_screen.last_row) {
        ++g_screen.cursor_row;
    } else {
        screen_scroll_up();
    }
}

void advance()
{
    if (++g_screen.cursor_column >= g_screen.columns) {
        g_screen.cursor_column = 0;
        new_line();
    }
}

} // namespace

void screen_init(std::uint8_t mode)
{
    // The mode found at the start is kept before any change, because screen_restore_mode compares
    // against it and goes back to it.
    g_screen.startup_mode = g_screen.mode = bios_get_video_mode();
    if (mode != 0) {
        g_screen.mode = mode;
        bios_set_video_mode(mode);
    }
    g_screen.video_memory = {VIDEO_MEMORY, dos_data_selector()};
    // Read after the mode is set, so that the values describe the mode now in use.
    g_screen.last_row = pc_peek8(BDA_LAST_ROW);
    g_screen.columns = pc_peek16(BDA_COLUMNS);
    g_screen.page = pc_peek8(BDA_ACTIVE_PAGE);
    g_screen.cursor_column = pc_peek8(bda_cursor_slot(g_screen.page));
    // The cursor slot holds the column in its first byte and the row in its second.
    g_screen.cursor_row = pc_peek8(bda_cursor_slot(g_screen.page) + 1);
    g_screen.cursor_shape = pc_peek16(BDA_CURSOR_SHAPE);
    // Output goes on in the colour already under the cursor. This needs the video memory, columns
    // and cursor filled in above.
    g_screen.attribute = cell_at(offset_of(g_screen.cursor_column, g_screen.cursor_row))[1];
}

void screen_restore_mode()
{
    if (g_screen.startup_mode != g_screen.mode) {
        bios_set_video_mode(g_screen.startup_mode);
    }
    pc_release_display();
}

void screen_set_cursor(std::uint8_t column, std::uint8_t row)
{
    // Moves the logical cursor alone; call screen_place_cursor to make the visible one follow.
    g_screen.cursor_column = column;
    g_screen.cursor_row = row;
}

void screen_place_cursor()
{
    // While the cursor is hidden its position is not sent, and screen_show_cursor brings back the
    // shape but not the position. Place the cursor again after showing it.
    if (g_screen.hide_count == 0) {
        bios_set_cursor_position(g_screen.page, static_cast<std::uint8_t>(g_screen.cursor_row),
                                 static_cast<std::uint8_t>(g_screen.cursor_column));
    }
}

void screen_set_cursor_shape(std::uint16_t shape)
{
    g_screen.cursor_shape = shape;
    bios_set_cursor_shape(shape);
}

void screen_hide_cursor()
{
    // Hides nest: of two hides and two shows, the first hide and the last show reach the BIOS.
    // Each show must pair with an earlier hide, or the count no longer returns to 0 at the right
    // call.
    if (g_screen.hide_count == 0) {
        bios_set_cursor_shape(CURSOR_HIDDEN);
    }
    ++g_screen.hide_count;
}

void screen_show_cursor()
{
    if (--g_screen.hide_count == 0) {
        bios_set_cursor_shape(g_screen.cursor_shape);
    }
}

std::uint8_t screen_get_attribute() { return g_screen.attribute; }

void screen_set_attribute(std::uint8_t attribute) { g_screen.attribute = attribute; }

void screen_write_cell(std::uint8_t character)
{
    std::uint8_t* cell = cell_at(offset_of(g_screen.cursor_column, g_screen.cursor_row));
    cell[0] = character;
    cell[1] = g_screen.attribute;
}

void screen_scroll_up()
{
    bios_scroll_up(1, 0, 0, static_cast<std::uint8_t>(g_screen.last_row),
                   static_cast<std::uint8_t>(g_screen.columns), g_screen.attribute);
}

void screen_putch(std::uint8_t character)
{
    switch (character) {
    case 0x07:
        dos_character_output(0x07);
        break;
    case 0x08:
        // Backspace moves left without erasing, and stops at column 0 instead of going back to the
        // row above.
        if (g_screen.cursor_column != 0) {
            --g_screen.cursor_column;
        }
        break;
    case 0x09:
        // Goes to the next multiple of 8: column 5 gives 8, and 8 gives 16. On 80 columns 75 would
        // give 80, so it is held at 79 and a tab never starts a new line.
        g_screen.cursor_column = static_cast<std::uint16_t>((g_screen.cursor_column | 7) + 1);
        if (g_screen.cursor_column >= g_screen.columns) {
            g_screen.cursor_column = static_cast<std::uint16_t>(g_screen.columns - 1);
        }
        break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
        // These codes return to column 0 as well, so "\n" alone starts a fresh line.
        g_screen.cursor_column = 0;
        new_line();
        break;
    case 0x0D:
        g_screen.cursor_column = 0;
        break;
    case 0x7F:
        break;
    default:
        screen_write_cell(character);
        // The wrap happens at once, not at the next character: writing the bottom right cell
        // already scrolls the screen.
        advance();
        break;
    }
}

void screen_puts(const char* text)
{
    for (; *text; ++text) {
        screen_putch(static_cast<std::uint8_t>(*text));
    }
}

void screen_printf(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Output past 1023 characters is cut, and the buffer still ends in a null.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    screen_puts(buffer);
}

void screen_fill(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                 std::uint8_t attribute, std::uint8_t character)
{
    for_each_row(left, top, height, [&](std::uint16_t offset, std::uint16_t) {
        fill_row(offset, width, character, attribute);
    });
}

void screen_frame(std::uint16_t left, std::uint16_t top, std::uint16_t inner_width,
                  std::uint16_t inner_height, std::uint8_t attribute, const char* style)
{
    auto glyph = [style](int i) { return static_cast<std::uint8_t>(style[i]); };
    for_each_row(left, top, static_cast<std::uint16_t>(inner_height + 2),
                 [&](std::uint16_t offset, std::uint16_t r) {
        // The style is nine characters, three each for the top, middle and bottom rows: left,
        // fill, right. The sizes are those of the inside, so 10 by 3 draws 12 by 5 cells, with r =
        // 4 as the bottom row using style[6] to style[8].
        int part = r == 0 ? 0 : r == inner_height + 1 ? 6 : 3;  // top, bottom or middle row
        fill_row(offset, 1, glyph(part), attribute);
        fill_row(static_cast<std::uint16_t>(offset + 2), inner_width, glyph(part + 1), attribute);
        fill_row(static_cast<std::uint16_t>(offset + 2 + inner_width * 2), 1, glyph(part + 2), attribute);
    });
}

void screen_save(void* buffer, std::uint16_t left, std::uint16_t top, std::uint16_t width,
                 std::uint16_t height)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t row_bytes = static_cast<std::size_t>(width) * 2;
    // Rows are packed without gaps, so the buffer needs width * height * 2 bytes. For 10 by 3
    // cells that is 60, with row 2 at byte 40.
    for_each_row(left, top, height, [&](std::uint16_t offset, std::uint16_t r) {
        for_each_piece(offset, width, [&](std::uint8_t* cell, std::uint32_t n, std::uint32_t done) {
            std::memcpy(out + r * row_bytes + done, cell, n);
        });
    });
}

void screen_restore(const void* buffer, std::uint16_t left, std::uint16_t top, std::uint16_t width,
                    std::uint16_t height)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::size_t row_bytes = static_cast<std::size_t>(width) * 2;
    // Reads the layout that screen_save writes, so width and height must be the same as in the
    // save; the position may differ.
    for_each_row(left, top, height, [&](std::uint16_t offset, std::uint16_t r) {
        for_each_piece(offset, width, [&](std::uint8_t* cell, std::uint32_t n, std::uint32_t done) {
            std::memcpy(cell, in + r * row_bytes + done, n);
        });
    });
}

void screen_scroll_region(std::int8_t lines, std::uint16_t left, std::uint16_t top,
                          std::uint16_t right, std::uint16_t bottom, std::uint8_t attribute)
{
    auto byte = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    // The sign gives the direction and the size the count: -3 scrolls down by 3. The negation
    // happens in int, so even -128 becomes 128 and fits the byte.
    if (lines < 0) {
        bios_scroll_down(static_cast<std::uint8_t>(-lines), byte(top), byte(left), byte(bottom),
                         byte(right), attribute);
    } else {
        bios_scroll_up(static_cast<std::uint8_t>(lines), byte(top), byte(left), byte(bottom),
                       byte(right), attribute);
    }
}
