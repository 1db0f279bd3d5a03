// A program run in a pseudo-terminal with a terminal emulator (libvterm) on
// the other side: the end-to-end tests type at it as a user would and read
// back the screen it draws, the cursor and how it ended.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "emulator.h"

class PtyTerminal {
public:
    struct Options {
        int columns = 80;
        int rows = 25;
        std::string term = "xterm-256color";
        std::string locale = "C.UTF-8";       // LC_ALL of the program
        std::string directory;                // its working directory; empty: ours
        std::vector<std::string> environment; // NAME=value, on top of ours
    };
    static constexpr int DEFAULT_COLOUR = Emulator::DEFAULT_COLOUR;
    using Cell = Emulator::Cell;
    using Cursor = Emulator::Cursor;
    using Predicate = std::function<bool(const PtyTerminal&)>;
    static constexpr std::chrono::milliseconds WAIT{5000};

    explicit PtyTerminal(Options options);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Starts command[0] with the arguments after it.
    void start(const std::vector<std::string>& command);

    // Input: bytes as they are, or a key as the emulator's keyboard sends it
    // in the modes the program has set.
    void send(std::string_view bytes);
    void press(VTermKey key);
    void resize(int columns, int rows);
    void kill(int signal);

    // Reads what the program writes until the predicate holds or the time is
    // up; returns whether it held.
    bool wait_for(const Predicate& holds, std::chrono::milliseconds timeout = WAIT);
    bool wait_for_text(int row, std::string_view text, std::chrono::milliseconds timeout = WAIT);
    // The exit status, 128 + the signal that ended the program, or -1 if it
    // is still running when the time is up.
    int wait_exit(std::chrono::milliseconds timeout = WAIT);

    pid_t pid() const { return child_; }
    int columns() const { return screen_.columns(); }
    int rows() const { return screen_.rows(); }
    Cell cell(int column, int row) const { return screen_.cell(column, row); }
    std::string text(int column, int row, int length) const { return screen_.text(column, row, length); }
    std::string row_text(int row) const { return screen_.row_text(row); }
    std::string screen_text() const { return screen_.screen_text(); }
    Cursor cursor() const { return screen_.cursor(); }
    bool alternate_screen() const { return screen_.alternate_screen(); }
    const std::string& output() const { return output_; }  // every byte the program wrote
    // The terminal's modes now (after the end: as the program left them), and
    // whether they are those it had before the program started.
    termios modes() const;
    bool modes_as_found() const;
    // What the program set on the terminal and did not put back: keypad
    // transmit mode, the alternate scroll mode, attributes or colours;
    // empty when there is nothing.
    std::string modes_left_set() const;

private:
    // Returns false once the program's side is closed and all of it read.
    bool pump(int timeout_ms);

    Options options_;
    Emulator screen_;
    int master_ = -1;
    int slave_ = -1;
    termios initial_modes_{};
    termios final_modes_{};  // as the program left them, once it has ended
    pid_t child_ = -1;
    int status_ = -1;
    std::string output_;
};
