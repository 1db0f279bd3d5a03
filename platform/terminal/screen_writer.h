// Brings a terminal from the cells it shows to the cells of a new frame
// with as few bytes as terminfo allows: only changed cells are sent, rows
// that moved up or down are scrolled by the terminal, the colours and the
// cursor are set only when they change, and one write carries the whole
// frame. ncurses' own screen update would reset the attributes after every
// frame and scroll through a scrolling region; on a terminal that costs
// about a third of the bytes of a line scrolled into view.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A string capability of the terminal that ncurses set up, or null when the
// terminal lacks it.
const char* terminfo_string(const char* name);

class ScreenWriter {
public:
    // How a code page byte is shown: its bytes in the locale's encoding,
    // and whether they are in the terminal's alternate character set.
    struct Glyph {
        std::string bytes;
        bool alternate = false;
    };

    // Reads the capabilities of the terminal that ncurses set up; colours
    // is 16, 8, or 0 for a monochrome terminal.
    void setup(int colours, const std::array<Glyph, 256>& glyphs, bool newline_returns);

    // The terminal's contents, attributes and cursor are no longer known
    // (it was cleared, resized, or given back and taken again).
    void forget();

    // Sends to fd what turns the terminal, screen_width x screen_height,
    // into the frame: width x height cells at its top left from cells,
    // stride cells a row, each character | attribute << 8, and the cursor
    // at (column, row) or hidden.
    void update(int fd, const std::uint16_t* cells, int stride, int width, int height, int screen_width,
                int screen_height, int cursor_column, int cursor_row, bool cursor_visible);

    // Puts the terminal's attributes and cursor back to normal before the
    // terminal is given back.
    void finish(int fd);

private:
    struct Style {
        int foreground = -1;
        int background = -1;
        unsigned flags = 0;
        bool operator==(const Style&) const = default;
    };
    Style style_of(std::uint8_t attribute) const;
    void set_attribute(std::uint8_t attribute);
    void reset_attributes();
    void set_alternate(bool on);
    void put_cell(int column, int row, std::uint16_t cell);
    void move_to(int column, int row);
    std::string move_within_row(int row, int from, int to) const;
    void wipe(std::uint16_t blank, bool fills_screen);
    bool find_shift(const std::uint16_t* cells, int stride, int width, int height);
    void scroll_band(int top, int bottom, int shift, std::uint16_t blank, int width);
    void write_row(const std::uint16_t* row, int r, int width);
    void send(int fd);

    // Terminal capabilities, empty where the terminal lacks them.
    std::string clear_, cup_, hpa_, vpa_, cuf_, ech_, dl_, il_, dl1_, il1_, sgr0_, bold_, blink_, reverse_,
        setaf_, setab_, smacs_, rmacs_, civis_, cnorm_, rmam_, smam_;
    bool bce_ = false;
    bool last_cell_scrolls_ = false;  // writing the last cell would scroll the screen
    bool newline_returns_ = false;    // the terminal driver sends LF as CR LF
    int colours_ = 0;
    std::array<Glyph, 256> glyphs_;

    // What the terminal shows now.
    std::vector<std::uint16_t> shown_;
    int shown_width_ = 0;
    int shown_height_ = 0;
    int screen_width_ = 0;
    int screen_height_ = 0;
    bool known_ = false;
    int attribute_ = -1;       // the attribute whose style is in force; -1 unknown
    bool alternate_ = false;
    int column_ = -1;          // the terminal's cursor; -1 unknown
    int row_ = -1;
    int cursor_visible_ = -1;  // -1 unknown

    std::string out_;
};
