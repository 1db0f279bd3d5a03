// The console of the real program: the emulated text screen shown on the
// controlling terminal, described by its terminfo entry, and the
// terminal's keys decoded into BIOS key codes.
#pragma once

#include <termios.h>

#include "console.h"
#include "key_decoder.h"
#include "screen_writer.h"
#include "terminal_caps.h"

// The terminal is not touched before the first presentation, so that a run
// that never shows the screen leaves it exactly as it was. From then on the
// screen is on the terminal until the program gives it back, or until the
// process ends, whichever comes first: a signal that ends the process gives
// the terminal back from its handler. Constructing the console opens the
// terminal and allocates nothing, so that it can be a static object.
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
    void abandon() override;
    void wake() override;

private:
    enum class State { untouched, shown, given_back, unavailable };

    void take_terminal();
    void set_up();
    void give_back();
    void handle_signals();
    void fit_to_terminal();
    void read_keys();
    bool deliver_keys();
    void draw();

    State state_ = State::untouched;
    int tty_ = -1;
    int tty_error_ = 0;  // why the terminal could not be opened
    termios ours_{};     // the modes the screen runs in
    int columns_ = 0;    // the terminal's size
    int rows_ = 0;

    TerminalCaps caps_;
    ScreenWriter writer_;
    KeyDecoder decoder_;
    KeyQueue keys_;  // decoded, waiting for room in the BIOS buffer
};
