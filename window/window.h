// Windows on the text screen: each saves the cells it covers and gives them
// back when destroyed, may draw a frame with a centred title, and has an
// inner text area with a cursor of its own.
#pragma once

#include <cstdint>

enum : std::uint8_t {
    FRAME_NONE = 0,
    FRAME_DOUBLE = 1,
    FRAME_SINGLE = 2,
    FRAME_SOLID = 3,
    FRAME_DOUBLE_SINGLE = 4,
    FRAME_SINGLE_DOUBLE = 5,
};

// Nine characters as screen_frame reads them (corners, edges and the fill)
// and a NUL.
using FrameStyle = char[10];
extern const FrameStyle g_frame_styles[5];

// Set by a 0xFF in window text: the next character written to any window
// is the new text attribute.
extern bool g_attribute_escape;

class Window {
public:
    Window(std::uint8_t style, std::uint8_t left, std::uint8_t top, std::uint8_t width,
           std::uint8_t height, std::uint8_t attribute, const char* title, std::uint8_t scrolls);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void write_char(std::uint8_t character);
    void put_string(const char* text);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void goto_xy(std::uint8_t column, std::uint8_t row);
    std::uint8_t set_attribute(std::uint8_t attribute);
    void clear();
    void clear_to_eol();
    void scroll();
    std::uint8_t row(std::uint8_t row);
    std::uint8_t column(std::uint8_t column);
    std::uint16_t edit_field(std::uint8_t column, std::uint8_t row, std::uint8_t width, char* buffer,
                             const char* prompt);

    std::uint8_t scrolls;
    char* title;
    std::uint8_t* save_buffer;
    std::uint8_t frame_attribute;
    std::uint8_t text_attribute;
    std::uint8_t left;
    std::uint8_t top;
    std::uint8_t width;
    std::uint8_t height;
    std::uint8_t inner_left;
    std::uint8_t inner_top;
    std::uint8_t inner_width;
    std::uint8_t inner_height;
    std::uint8_t cursor_row;
    std::uint8_t cursor_column;
    std::uint8_t style;

private:
    void normalise_cursor();
};
