// The console of the real program: the emulated text screen shown on the
// controlling terminal through ncurses, and the terminal's keys decoded
// into BIOS key codes.
#pragma once

#include <cstdint>
#include <deque>

#include "console.h"
#include "key_decoder.h"
#include "screen_writer.h"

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

    State state_ = State::untouched;
    int tty_ = -1;
    int tty_error_ = 0;  // why the terminal could not be opened

    ScreenWriter writer_;

    KeyDecoder decoder_;
    std::deque<std::uint16_t> decoded_;  // keys that did not fit the BIOS buffer yet
};
