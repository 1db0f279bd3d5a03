/*
 * Draws windows straight onto one shared screen: construction saves the covered cells and
 * destruction puts them back. Text goes through write_char, which keeps a cursor relative to the
 * inner area and adds the window's origin just before drawing; normalise_cursor brings that cursor
 * back inside. The screen cursor, the current attribute and the 0xFF escape are shared between
 * windows, so using one affects the next.
 */
#include "window.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "bios_keys.h"
#include "diagnostics.h"
#include "keyboard.h"
#include "screen.h"

const FrameStyle g_frame_styles[5] = {
    "\xC9\xCD\xBB\xBA\x20\xBA\xC8\xCD\xBC",
    "\xDA\xC4\xBF\xB3\x20\xB3\xC0\xC4\xD9",
    "\xDB\xDB\xDB\xDB\x20\xDB\xDB\xDB\xDB",
    "\xD5\xCD\xB8\xB3\x20\xB3\xD4\xCD\xBE",
    "\xD6\xC4\xB7\xBA\x20\xBA\xD3\xC4\xBD",
};

bool g_attribute_escape = false;

namespace {

std::uint8_t byte(int value) { return static_cast<std::uint8_t>(value); }

bool has_frame(std::uint8_t style) { return style >= FRAME_DOUBLE && style <= FRAME_SINGLE_DOUBLE; }

} // namespace

Window::Window(std::uint8_t style_, std::uint8_t left_, std::uint8_t top_, std::uint8_t width_,
               std::uint8_t height_, std::uint8_t attribute, const char* title_, std::uint8_t scrolls_)
{
    style = style_;
    frame_attribute = text_attribute = attribute;
    screen_set_attribute(attribute);
    left = left_;
    top = top_;
    width = width_;
    height = height_;
    cursor_row = cursor_column = 0;

    // Two bytes per cell. The cells must be saved before anything is drawn, or the destructor
    // would put back the window's own frame.
    save_buffer = new (std::nothrow) std::uint8_t[width * height * 2];
    check_alloc(save_buffer, 29, "window");
    screen_save(save_buffer, left, top, width, height);

    // A style outside the table draws no frame. A framed window too small
    // for its frame has an empty inner area rather than one wrapped round
    // to 254 or 255 cells.
    bool framed = has_frame(style);
    if (framed) {
        inner_left = byte(left + 1);
        inner_top = byte(top + 1);
        inner_width = width >= 2 ? byte(width - 2) : 0;
        inner_height = height >= 2 ? byte(height - 2) : 0;
        if (width >= 2 && height >= 2) {
            screen_frame(left, top, inner_width, inner_height, frame_attribute,
                         g_frame_styles[style - 1]);
        }
    } else {
        inner_left = left;
        inner_top = top;
        inner_width = width;
        inner_height = height;
    }

    title = nullptr;
    if (title_ != nullptr) {
        std::size_t length = std::strlen(title_);
        title = new (std::nothrow) char[length + 1];
        check_alloc(title, 59, "window");
        std::memcpy(title, title_, length + 1);
        // The title goes in the top border: a window without a frame, or too
        // narrow for the brackets and a margin, keeps its title undrawn.
        if (framed && width >= 4) {
            std::uint8_t n = length < std::size_t(width - 4) ? byte(int(length)) : byte(width - 4);
            screen_set_cursor(byte(inner_left + (width - n - 4) / 2), byte(inner_top - 1));
            screen_putch('[');
            for (std::uint8_t i = 0; i < n; ++i) {
                screen_putch(static_cast<std::uint8_t>(title[i]));
            }
            screen_putch(']');
        }
    }
    scrolls = scrolls_;
}

Window::~Window()
{
    // Restores the cells as they were at construction, so overlapping windows must be destroyed
    // newest first. left, top, width and height must still hold the values save_buffer was filled
    // with.
    screen_restore(save_buffer, left, top, width, height);
    delete[] title;
    delete[] save_buffer;
}

// The column goes first because wrapping it can push the row past the end. At most one scroll is
// made, however far down the row was: with 4 rows, row 200 becomes 3. If inner_height is 0 the
// limit wraps to 255, so no row is too low.
void Window::normalise_cursor()
{
    if (cursor_column >= inner_width) {
        cursor_column = 0;
        ++cursor_row;
    }
    if (cursor_row > byte(inner_height - 1)) {
        if (scrolls) {
            scroll();
        }
        cursor_row = byte(inner_height - 1);
    }
}

void Window::write_char(std::uint8_t character)
{
    // Tested before anything else, so any byte value, even 0xFF, can be an attribute.
    if (g_attribute_escape) {
        text_attribute = character;
        screen_set_attribute(character);
        g_attribute_escape = false;
        return;
    }
    if (character == 0xFF) {
        g_attribute_escape = true;
        return;
    }
    if (character >= 0x20) {
        // A window too small for any text (the launcher never makes one)
        // draws nothing, rather than cells outside its own rectangle.
        if (inner_width == 0 || inner_height == 0) {
            return;
        }
        // Set anew for each character, since another window may have moved the screen cursor.
        screen_set_cursor(byte(inner_left + cursor_column), byte(inner_top + cursor_row));
        screen_putch(character);
        screen_place_cursor();
        ++cursor_column;
    } else if (character == '\t') {
        // Moves to the next multiple of 8 without erasing: 3 gives 8, and 8 gives 16.
        cursor_column = byte((cursor_column | 7) + 1);
    } else if (character == '\n') {
        ++cursor_row;
        cursor_column = 0;
    } else if (character == '\r') {
        cursor_column = 0;
    }
    normalise_cursor();
}

void Window::put_string(const char* text)
{
    for (; *text; ++text) {
        write_char(static_cast<std::uint8_t>(*text));
    }
}

// Output beyond 1023 characters is cut by vsnprintf. Control bytes and 0xFF in the arguments act
// as they do in put_string.
void Window::printf(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    put_string(buffer);
}

void Window::goto_xy(std::uint8_t column_, std::uint8_t row_)
{
    cursor_column = column_;
    cursor_row = row_;
    normalise_cursor();
    screen_set_cursor(byte(inner_left + cursor_column), byte(inner_top + cursor_row));
    screen_place_cursor();
}

std::uint8_t Window::set_attribute(std::uint8_t attribute)
{
    std::uint8_t previous = text_attribute;
    text_attribute = attribute;
    screen_set_attribute(attribute);
    return previous;
}

void Window::clear()
{
    goto_xy(0, 0);
    screen_fill(inner_left, inner_top, inner_width, inner_height, text_attribute, ' ');
}

void Window::clear_to_eol()
{
    // Relies on cursor_column being at most inner_width, as goto_xy leaves it; with an inner width
    // of 10, column 4 clears 6 cells.
    screen_fill(byte(inner_left + cursor_column), byte(inner_top + cursor_row),
                byte(inner_width - cursor_column), 1, text_attribute, ' ');
}

void Window::scroll()
{
    screen_scroll_region(1, inner_left, inner_top, byte(inner_left + inner_width - 1),
                         byte(inner_top + inner_height - 1), text_attribute);
}

// 0xFF only asks for the row. Other values are stored without normalising, and the screen cursor
// does not move.
std::uint8_t Window::row(std::uint8_t row_)
{
    if (row_ != 0xFF) {
        cursor_row = row_;
    }
    return cursor_row;
}

std::uint8_t Window::column(std::uint8_t column_)
{
    if (column_ != 0xFF) {
        cursor_column = column_;
    }
    return cursor_column;
}

// buffer needs width_ + 1 bytes, holding NUL-terminated text padded with spaces to width_, because
// p can move anywhere in the field and typing replaces characters instead of inserting them. The
// whole field is redrawn before each key.
std::uint16_t Window::edit_field(std::uint8_t column_, std::uint8_t row_, std::uint8_t width_,
                                 char* buffer, const char* prompt)
{
    screen_show_cursor();
    std::uint8_t p = 0;
    std::uint8_t prompt_length = byte(int(std::strlen(prompt)));
    std::uint16_t code;
    for (;;) {
        goto_xy(column_, row_);
        put_string(prompt);
        put_string(buffer);
        screen_set_cursor(byte(inner_left + column_ + prompt_length + p), byte(inner_top + row_));
        screen_place_cursor();
        code = read_key();
        std::uint8_t character = static_cast<std::uint8_t>(code);
        if (code == KEY_ENTER) {
            // Enter keeps only what lies left of the cursor; p may equal width_, which is the
            // NUL's own place.
            buffer[p] = '\0';
            break;
        } else if (code == KEY_LEFT) {
            if (p > 0) {
                --p;
            }
        } else if (code == KEY_RIGHT) {
            if (p < width_) {
                ++p;
            }
        } else if (code == KEY_HOME) {
            p = 0;
        } else if (code == KEY_END) {
            p = width_;
        } else if (code == KEY_DELETE) {
            if (p < width_) {
                // Closes the gap and pads the end, so the length stays width_: for width 10 and p
                // = 1, 8 bytes move down from index 2.
                std::memmove(buffer + p, buffer + p + 1, width_ - p - 1);
                buffer[width_ - 1] = ' ';
            }
        } else if (code == KEY_BACKSPACE) {
            if (p > 0) {
                std::memmove(buffer + p - 1, buffer + p, width_ - p);
                buffer[width_ - 1] = ' ';
                --p;
            }
        } else if (character >= 0x20 && character <= 0x7E) {
            if (p < width_) {
                buffer[p++] = static_cast<char>(character);
            }
        } else {
            // Other keys end editing with the changes and padding left in buffer; the returned
            // code tells the caller which key it was.
            break;
        }
    }
    screen_hide_cursor();
    return code;
}
