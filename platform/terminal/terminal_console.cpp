#include "terminal_console.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>

#include "cp437.h"
#include "diagnostics.h"

namespace {

// How long a lone Esc waits for the rest of a key sequence: short enough
// that the Esc key feels instant, long enough for a sequence that a slow
// link split.
constexpr int ESCAPE_DELAY_MS = 25;

// The VGA colour order (blue first) in the terminal's (red first).
constexpr short TERMINAL_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                      COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What the signal handlers share with the console. They only set flags and
// wake the wait for input through the self-pipe; the console acts on the
// flags outside the handlers.
int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t terminating_signal = 0;
volatile std::sig_atomic_t suspend_requested = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t screen_shown = 0;

void poke_wake_pipe()
{
    int saved = errno;
    char byte = 0;
    if (write(wake_pipe[1], &byte, 1) < 0) {
        // A full pipe has a wake-up pending already.
    }
    errno = saved;
}

void on_terminate(int signal)
{
    terminating_signal = signal;
    poke_wake_pipe();
}

void on_suspend(int)
{
    suspend_requested = 1;
    poke_wake_pipe();
}

void on_continue(int)
{
    continued = 1;
    poke_wake_pipe();
}

void on_resize(int)
{
    resized = 1;
    poke_wake_pipe();
}

void on_crash(int signal);

// The signals the console takes while it holds the terminal, and what they
// did before. Ctrl-C is not among them: the platform maps SIGINT onto the
// Ctrl-Break interrupt.
struct Taken {
    int signal;
    void (*handler)(int);
    struct sigaction previous;
    bool taken;
};
Taken taken_signals[] = {
    {SIGTERM, on_terminate, {}, false}, {SIGHUP, on_terminate, {}, false},
    {SIGQUIT, on_terminate, {}, false}, {SIGTSTP, on_suspend, {}, false},
    {SIGCONT, on_continue, {}, false},  {SIGWINCH, on_resize, {}, false},
    {SIGSEGV, on_crash, {}, false},     {SIGBUS, on_crash, {}, false},
    {SIGFPE, on_crash, {}, false},      {SIGILL, on_crash, {}, false},
    {SIGABRT, on_crash, {}, false},
};

void take_signals()
{
    for (Taken& entry : taken_signals) {
        sigaction(entry.signal, nullptr, &entry.previous);
        // A signal that whoever started us ignores stays ignored.
        entry.taken = entry.previous.sa_handler != SIG_IGN;
        if (entry.taken) {
            struct sigaction ours {};
            ours.sa_handler = entry.handler;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = SA_RESTART;
            sigaction(entry.signal, &ours, nullptr);
        }
    }
}

void restore_signal(Taken& entry)
{
    if (entry.taken) {
        sigaction(entry.signal, &entry.previous, nullptr);
        entry.taken = false;
    }
}

void restore_signals()
{
    for (Taken& entry : taken_signals) {
        restore_signal(entry);
    }
}

// Best effort: the terminal back in any state at all, then the signal as
// it would have been without us.
void on_crash(int signal)
{
    if (screen_shown) {
        endwin();
    }
    for (Taken& entry : taken_signals) {
        if (entry.signal == signal) {
            restore_signal(entry);
        }
    }
    raise(signal);
}

bool has_string_capability(const char* name)
{
    char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}

// The wheel sends cursor keys in the alternate screen (xterm's alternate
// scroll mode), which lets it scroll the viewer without mouse reporting.
// Terminfo has no name for the mode; its setting is saved and put back.
void set_alternate_scroll(bool on)
{
    if (has_string_capability("smcup")) {
        putp(on ? "\033[?1007s\033[?1007h" : "\033[?1007r");
    }
}

// Whether the locale can show a code point, one column wide.
bool displayable(char32_t code_point)
{
    if (code_point < 0x80) {
        return true;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    wchar_t character = static_cast<wchar_t>(code_point);
    return wcwidth(character) == 1 && std::wcrtomb(bytes, character, &state) != static_cast<std::size_t>(-1);
}

} // namespace

TerminalConsole::TerminalConsole()
{
    // Opening the terminal changes nothing on it; it is only asked its size
    // until the first presentation.
    tty_ = open("/dev/tty", O_RDWR | O_CLOEXEC);
    tty_error_ = errno;
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without it a signal still ends a wait that it interrupts.
    }
}

TerminalConsole::~TerminalConsole()
{
    if (state_ == State::shown) {
        give_back();
    }
}

TextMode TerminalConsole::display_size()
{
    winsize size{};
    if (tty_ >= 0 && ioctl(tty_, TIOCGWINSZ, &size) == 0) {
        return {size.ws_col, size.ws_row};
    }
    return {0, 0};
}

void TerminalConsole::present()
{
    if (state_ == State::unavailable) {
        return;
    }
    if (state_ != State::shown) {
        take_terminal();
    }
    draw();
}

void TerminalConsole::bell()
{
    present();
    if (state_ == State::shown) {
        beep();
    }
}

void TerminalConsole::release()
{
    if (state_ == State::shown) {
        draw();
        give_back();
    }
}

void TerminalConsole::wake() { poke_wake_pipe(); }

void TerminalConsole::take_terminal()
{
    take_signals();
    if (state_ == State::untouched) {
        open_screen();
    } else {
        fit_to_terminal();
    }
    set_alternate_scroll(true);
    state_ = State::shown;
    screen_shown = 1;
}

void TerminalConsole::open_screen()
{
    // What the program wrote before goes out before the screen is taken.
    std::fflush(nullptr);
    if (tty_ < 0) {
        give_up();
        fatal_error("No terminal to show the screen on: /dev/tty (%s)", std::strerror(tty_error_));
    }
    std::setlocale(LC_ALL, "");
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        give_up();
        fatal_error("No terminal type to show the screen with: TERM is not set");
    }
    std::FILE* stream = fdopen(tty_, "r+");
    SCREEN* screen = stream != nullptr ? newterm(nullptr, stream, stream) : nullptr;
    // A terminal that cannot move its cursor cannot show a screen.
    if (screen == nullptr || !has_string_capability("cup")) {
        if (screen != nullptr) {
            endwin();
        }
        give_up();
        fatal_error("Cannot show the screen on terminal type <%s>", type);
    }
    nonl();
    cbreak(); // not raw: Ctrl-C and Ctrl-Z stay signals
    noecho();
    // Keypad application mode, where the terminal tells the numeric keypad
    // from the cursor block. The keys are read and decoded here, not by
    // ncurses.
    keypad(stdscr, TRUE);
    idlok(stdscr, TRUE);

    if (has_colors() && start_color() == OK) {
        colours_ = COLORS >= 16 ? 16 : 8;
        // Every cell of the mode has colours of its own; what lies beyond
        // it on a larger terminal keeps the terminal's.
        use_default_colors();
    }
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        char32_t glyph = cp437_glyph(b);
        if (displayable(glyph)) {
            glyphs_[b] = {static_cast<wchar_t>(glyph), A_NORMAL};
        } else if (char letter = cp437_line_drawing(b)) {
            glyphs_[b] = {static_cast<wchar_t>(letter), A_ALTCHARSET};
        } else {
            glyphs_[b] = {static_cast<wchar_t>(cp437_ascii(b)), A_NORMAL};
        }
    }
}

void TerminalConsole::give_up()
{
    restore_signals();
    state_ = State::unavailable;
}

void TerminalConsole::give_back()
{
    set_alternate_scroll(false);
    endwin();
    screen_shown = 0;
    state_ = State::given_back;
    restore_signals();
    // A terminating signal that came while we held the terminal now does
    // what it would have done.
    if (terminating_signal != 0) {
        raise(terminating_signal);
    }
}

void TerminalConsole::fit_to_terminal()
{
    winsize size{};
    if (ioctl(tty_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
        resizeterm(size.ws_row, size.ws_col);
    }
    drawn_valid_ = false;
    clearok(curscr, TRUE);
}

void TerminalConsole::handle_signals()
{
    if (terminating_signal != 0) {
        give_back();
    }
    if (suspend_requested) {
        suspend_requested = 0;
        give_back(); // Ctrl-Z's own action is back in place
        raise(SIGTSTP);
        // Continued: the next presentation takes the terminal again.
        return;
    }
    if (continued) {
        // Whoever stopped us may have changed the terminal meanwhile.
        continued = 0;
        reset_prog_mode();
        fit_to_terminal();
    }
    if (resized) {
        resized = 0;
        fit_to_terminal();
    }
}

void TerminalConsole::wait_for_input()
{
    for (;;) {
        if (deliver_keys()) {
            return;
        }
        handle_signals();
        if (state_ != State::shown) {
            return;
        }
        pollfd fds[2] = {{tty_, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int ready = poll(fds, 2, decoder_.pending() ? ESCAPE_DELAY_MS : -1);
        if (ready == 0) {
            queue(decoder_.expire());
            continue;
        }
        if (ready < 0 || fds[1].revents != 0) {
            // A signal: its handler has run, and poked the pipe.
            char drain[64];
            while (read(wake_pipe[0], drain, sizeof drain) > 0) {
            }
            handle_signals();
            return;
        }
        read_keys();
    }
}

void TerminalConsole::read_keys()
{
    char bytes[256];
    ssize_t count = read(tty_, bytes, sizeof bytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        fatal_error("Lost the terminal: /dev/tty (%s)", std::strerror(count == 0 ? EIO : errno));
    }
    queue(decoder_.feed({bytes, static_cast<std::size_t>(count)}));
}

void TerminalConsole::queue(const std::vector<std::uint16_t>& keys)
{
    decoded_.insert(decoded_.end(), keys.begin(), keys.end());
}

bool TerminalConsole::deliver_keys()
{
    bool stored = false;
    while (!decoded_.empty() && pc_store_key(decoded_.front())) {
        decoded_.pop_front();
        stored = true;
    }
    return stored;
}

void TerminalConsole::draw()
{
    int columns = pc_columns();
    int rows = pc_rows();
    auto cells = static_cast<std::size_t>(columns * rows);
    if (drawn_.size() != cells) {
        drawn_.assign(cells, 0);
        drawn_valid_ = false;
    }
    if (!drawn_valid_) {
        erase();
    }
    // A terminal smaller than the mode shows its top-left corner.
    int width = std::min(columns, COLS);
    int height = std::min(rows, LINES);
    const std::uint8_t* memory = pc_linear(VIDEO_MEMORY);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            std::size_t i = static_cast<std::size_t>(row * columns + column);
            auto cell = static_cast<std::uint16_t>(memory[2 * i] | memory[2 * i + 1] << 8);
            if (drawn_valid_ && drawn_[i] == cell) {
                continue;
            }
            drawn_[i] = cell;
            draw_cell(column, row, memory[2 * i], memory[2 * i + 1]);
        }
    }
    drawn_valid_ = true;
    place_cursor(width, height);
    refresh();
}

void TerminalConsole::draw_cell(int column, int row, std::uint8_t character, std::uint8_t attribute)
{
    const Glyph& glyph = glyphs_[character];
    attr_t attributes = glyph.attributes;
    if (attribute & 0x80) {
        attributes |= A_BLINK;
    }
    int foreground = attribute & 0x0F;
    int background = attribute >> 4 & 0x07;
    bool bright = foreground & 0x08;
    int pair = 0;
    if (colours_ == 0) {
        attributes |= (background != 0 ? A_REVERSE : 0) | (bright ? A_BOLD : 0);
    } else {
        int colour = TERMINAL_COLOUR[foreground & 0x07];
        if (bright && colours_ == 16) {
            colour += 8;
        } else if (bright) {
            attributes |= A_BOLD;
        }
        pair = std::max(alloc_pair(colour, TERMINAL_COLOUR[background]), 0);
    }
    wchar_t text[2] = {glyph.character, L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, static_cast<short>(pair), &pair);
    mvadd_wch(row, column, &cell);
}

void TerminalConsole::place_cursor(int width, int height)
{
    std::uint32_t slot = BDA_CURSOR_POSITIONS + 2u * (pc_peek8(BDA_ACTIVE_PAGE) & 7);
    int column = pc_peek8(slot);
    int row = pc_peek8(slot + 1);
    bool visible = !(pc_peek16(BDA_CURSOR_SHAPE) & CURSOR_HIDDEN) && column < width && row < height;
    curs_set(visible ? 1 : 0);
    leaveok(stdscr, !visible);
    if (visible) {
        move(row, column);
    }
}
