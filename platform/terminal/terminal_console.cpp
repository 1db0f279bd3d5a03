#include "terminal_console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>

#include "cp437.h"
#include "diagnostics.h"

namespace {

// How long a lone Esc waits for the rest of a key sequence: short enough
// that the Esc key feels instant, long enough for a sequence that a slow
// link split.
constexpr int ESCAPE_DELAY_MS = 25;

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

bool has_string_capability(const char* name) { return terminfo_string(name) != nullptr; }

// The wheel sends cursor keys in the alternate screen (xterm's alternate
// scroll mode), which lets it scroll the viewer without mouse reporting.
// Terminfo has no name for the mode; its setting is saved and put back.
// Written straight to the terminal: putp would send it through standard
// output, a byte per write, wherever standard output goes.
void set_alternate_scroll(int tty, bool on)
{
    if (has_string_capability("smcup")) {
        std::string_view mode = on ? "\033[?1007s\033[?1007h" : "\033[?1007r";
        ssize_t written = write(tty, mode.data(), mode.size());
        static_cast<void>(written);  // a terminal that cannot be written to shows nothing anyway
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
    // What ncurses sends on taking the terminal goes out before the frames.
    doupdate();
    set_alternate_scroll(tty_, true);
    writer_.forget();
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
    // The character set is all the terminal needs of the user's locale;
    // messages stay in the run-time library's own words, as before the
    // screen was taken.
    std::setlocale(LC_CTYPE, "");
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

    int colours = 0;
    if (has_colors() && start_color() == OK) {
        colours = COLORS >= 16 ? 16 : 8;
    }
    std::array<ScreenWriter::Glyph, 256> glyphs;
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        char32_t glyph = cp437_glyph(b);
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        if (displayable(glyph)) {
            std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
            glyphs[b] = {std::string(bytes, n), false};
        } else if (char letter = cp437_line_drawing(b)) {
            glyphs[b] = {std::string(1, static_cast<char>(NCURSES_ACS(letter) & A_CHARTEXT)), true};
        } else {
            glyphs[b] = {std::string(1, cp437_ascii(b)), false};
        }
    }
    termios modes{};
    bool newline_returns = tcgetattr(tty_, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
    writer_.setup(colours, glyphs, newline_returns);
}

void TerminalConsole::give_up()
{
    restore_signals();
    state_ = State::unavailable;
}

void TerminalConsole::give_back()
{
    writer_.finish(tty_);
    set_alternate_scroll(tty_, false);
    endwin();
    // Leaving the alternate screen restores the cursor saved there, and
    // some terminals take its visibility to be part of it: show it again.
    if (const char* cursor_normal = terminfo_string("cnorm")) {
        ssize_t written = write(tty_, cursor_normal, std::strlen(cursor_normal));
        static_cast<void>(written);  // a terminal that is gone needs nothing back
    }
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
    writer_.forget();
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
    // A terminal smaller than the mode shows its top-left corner.
    int columns = pc_columns();
    int width = std::min(columns, COLS);
    int height = std::min(pc_rows(), LINES);
    const std::uint8_t* memory = pc_linear(VIDEO_MEMORY);
    std::uint16_t cells[MAX_CELLS];
    for (int i = 0; i < columns * pc_rows(); ++i) {
        cells[i] = static_cast<std::uint16_t>(memory[2 * i] | memory[2 * i + 1] << 8);
    }
    std::uint32_t slot = BDA_CURSOR_POSITIONS + 2u * (pc_peek8(BDA_ACTIVE_PAGE) & 7);
    int column = pc_peek8(slot);
    int row = pc_peek8(slot + 1);
    bool visible = !(pc_peek16(BDA_CURSOR_SHAPE) & CURSOR_HIDDEN) && column < width && row < height;
    writer_.update(tty_, cells, columns, width, height, COLS, LINES, column, row, visible);
}
