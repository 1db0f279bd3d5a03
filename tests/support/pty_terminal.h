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

#include <vterm.h>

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
    // A palette index for a colour, or DEFAULT_COLOUR for the terminal's own.
    static constexpr int DEFAULT_COLOUR = -1;
    struct Cell {
        char32_t glyph;  // U' ' for an empty cell
        int foreground;
        int background;
        bool bold;
        bool blink;
        bool reverse;
    };
    struct Cursor {
        int column;
        int row;
        bool visible;
    };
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

    int columns() const { return options_.columns; }
    int rows() const { return options_.rows; }
    Cell cell(int column, int row) const;
    std::string text(int column, int row, int length) const;  // UTF-8
    std::string row_text(int row) const;  // UTF-8, without trailing blanks
    std::string screen_text() const;      // every row, each ended by a line end
    Cursor cursor() const;
    bool alternate_screen() const { return alternate_screen_; }
    const std::string& output() const { return output_; }  // every byte the program wrote
    // The terminal's modes now (after the end: as the program left them), and
    // whether they are those it had before the program started.
    termios modes() const;
    bool modes_as_found() const;

private:
    static int on_property(VTermProp property, VTermValue* value, void* user);
    static void on_output(const char* bytes, std::size_t length, void* user);
    // Returns false once the program's side is closed and all of it read.
    bool pump(int timeout_ms);

    Options options_;
    VTerm* vterm_;
    VTermScreen* screen_;
    int master_ = -1;
    int slave_ = -1;
    termios initial_modes_{};
    termios final_modes_{};  // as the program left them, once it has ended
    pid_t child_ = -1;
    int status_ = -1;
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    std::string output_;
};
