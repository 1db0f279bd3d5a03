// Brings a terminal from the cells it shows to the cells of a new frame
// with as few bytes as its capabilities allow: only changed cells are sent,
// rows that moved up or down are scrolled by the terminal, the colours and
// the cursor are set only when they change, and one write carries the
// whole frame. Every byte the console sends goes through here, taking and
// giving back the terminal included. Nothing is allocated: the writer keeps
// what the terminal shows and what it is about to send in fixed buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc.h"
#include "terminal_caps.h"

class ScreenWriter {
public:
    // How a code page byte is shown: its bytes in the locale's encoding,
    // and whether they are in the terminal's alternate character set.
    struct Glyph {
        char bytes[7] = {};
        std::uint8_t size = 0;
        bool alternate = false;
        std::string_view view() const { return {bytes, size}; }
    };
    using Glyphs = std::array<Glyph, 256>;

    // Writes to fd, for the terminal that caps describes (kept by the
    // caller for as long as the writer is used), in 16 colours, 8 (bright
    // ones bold) or none (backgrounds reversed). The terminal driver must
    // pass a line feed as it is, without a carriage return before it.
    void setup(int fd, const TerminalCaps& caps, const Glyphs& glyphs);

    // The terminal's contents, attributes and cursor are no longer known
    // (it was cleared, resized, or given back and taken again).
    void forget();

    // Takes the terminal over: its alternate screen where it has one (with
    // the wheel sending cursor keys there, xterm's alternate scroll mode),
    // the keypad in application mode, the alternate character set enabled.
    void take();

    // Turns the terminal, screen_width x screen_height, into the display:
    // as many of its cells as fit, at the top left, and its cursor where it
    // falls inside them.
    void update(const DisplayView& display, int screen_width, int screen_height);

    void bell();

    // Puts back what take and the frames changed: attributes, cursor,
    // keypad, alternate scroll mode and the alternate screen. A terminal
    // without an alternate screen is cleared, the cursor at its top left.
    void give_back();

    // The bytes of give_back, composed in advance for a signal handler,
    // which may not compose them: they begin by cancelling any sequence
    // that the handler interrupted.
    std::string_view give_back_bytes() const { return {give_back_, give_back_size_}; }

private:
    static constexpr std::uint16_t BLANK = 0x20;  // the character of a blank cell

    struct Style {
        int foreground = -1;
        int background = -1;
        unsigned flags = 0;
        bool operator==(const Style&) const = default;
    };
    Style style_of(std::uint8_t attribute) const;
    const Seq& with(Capability capability, int a, int b = 0) const;
    void emit(std::string_view bytes);
    void emit(Capability capability) { emit((*caps_)[capability]); }
    void set_attribute(std::uint8_t attribute);
    void reset_attributes();
    void set_alternate(bool on);
    void put_cell(int column, int row, std::uint16_t cell);
    void move_to(int column, int row);
    Seq route(int from_column, int from_row, int column, int row) const;
    Seq move_within_row(int row, int from, int to) const;
    void wipe(std::uint16_t blank, bool fills_screen);
    bool find_shift(const DisplayView& display, int width, int height);
    void scroll_band(int top, int bottom, int shift, std::uint16_t blank, int width);
    void write_row(const DisplayView& display, int r, int width);
    bool erase_blanks(const std::uint16_t* row, int& c, int r, int width);
    std::uint16_t& shown(int column, int row) { return shown_[static_cast<std::size_t>(row * shown_width_ + column)]; }
    std::uint16_t shown(int column, int row) const { return shown_[static_cast<std::size_t>(row * shown_width_ + column)]; }
    void flush();

    int fd_ = -1;
    const TerminalCaps* caps_ = nullptr;
    bool last_cell_scrolls_ = false;  // writing the last cell would scroll the screen
    int colours_ = 0;  // 16, 8, or 0 for a monochrome terminal
    Glyphs glyphs_;

    // What the terminal shows now.
    std::array<std::uint16_t, MAX_CELLS> shown_{};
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

    // Capabilities with their parameters as filled in before, for the
    // terminal library parses a capability's text afresh at every call;
    // emptied by setup, for an entry of an earlier one is stale.
    struct Filled {
        Capability capability = CAP_COUNT;
        int a = 0;
        int b = 0;
        Seq seq;
    };
    mutable std::array<Filled, 512> filled_{};

    char out_[1 << 16];
    std::size_t out_size_ = 0;
    char give_back_[64 + 7 * TerminalCaps::LONGEST];  // a few sequences of its own, and seven capabilities
    std::size_t give_back_size_ = 0;
};

// How each code page byte shows on the terminal in the locale's character
// set: its own glyph where the locale has it, one column wide; else the
// terminal's line-drawing set or a close ASCII character stands in.
ScreenWriter::Glyphs glyphs_for(const TerminalCaps& caps);
