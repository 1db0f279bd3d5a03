// The console of the real program: the emulated text screen shown on the
// controlling terminal through ncurses, and the terminal's keys decoded
// into BIOS key codes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "console.h"
#include "key_decoder.h"

// The terminal is not touched before the first presentation, so that a run
// that never shows the screen leaves it exactly as it was. From then on the
// screen is in the terminal's alternate screen until the program gives it
// back, or until the process ends, whichever comes first.
class TerminalConsole : public Console {
public:
    TerminalConsole();
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    TextMode display_size() override;
    void present() override;
    void wait_for_input() override;
    void bell() override;
    void release() override;
    void wake() override;

private:
    enum class State { untouched, shown, given_back, unavailable };

    void take_terminal();
    void open_screen();
    void give_back();
    // The screen cannot be shown: nothing more is tried.
    void give_up();
    void handle_signals();
    void fit_to_terminal();
    void read_keys();
    void queue(const std::vector<std::uint16_t>& keys);
    bool deliver_keys();
    void draw();
    void draw_cell(int column, int row, std::uint8_t character, std::uint8_t attribute);
    void place_cursor(int width, int height);

    State state_ = State::untouched;
    int tty_ = -1;
    int tty_error_ = 0;  // why the terminal could not be opened
    int colours_ = 0;    // 16, 8, or 0 for a monochrome terminal

    // How each byte of the code page is drawn in the locale and on the
    // terminal found: a character and the attributes it needs.
    struct Glyph {
        wchar_t character;
        unsigned attributes;
    };
    std::array<Glyph, 256> glyphs_{};

    // The cells as last drawn, in the text mode's layout; not valid after
    // the terminal was cleared or resized.
    std::vector<std::uint16_t> drawn_;
    bool drawn_valid_ = false;

    KeyDecoder decoder_;
    std::deque<std::uint16_t> decoded_;  // keys that did not fit the BIOS buffer yet
};
