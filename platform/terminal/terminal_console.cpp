#include "terminal_console.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "descriptors.h"
#include "host_signals.h"

namespace {

// How long a lone Esc waits for the rest of a key sequence: short enough
// that the Esc key feels instant, long enough for a sequence that a slow
// link split.
constexpr int ESCAPE_DELAY_MS = 25;

// What the signal handlers share with the console. The handlers of the
// signals the console takes only set flags and wake the wait for input
// through the self-pipe; the console acts on the flags outside them.
int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t suspend_requested = 0;
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

// A signal that ends the process gives the terminal back from its handler,
// with these, set before the screen is shown.
volatile std::sig_atomic_t screen_shown = 0;
int shown_tty = -1;
termios found_modes{};
std::string_view give_back_bytes;

void give_back_from_handler()
{
    if (!screen_shown) {
        return;
    }
    // A terminal that takes no output must not keep the process alive.
    fcntl(shown_tty, F_SETFL, fcntl(shown_tty, F_GETFL) | O_NONBLOCK);
    ssize_t written = write(shown_tty, give_back_bytes.data(), give_back_bytes.size());
    static_cast<void>(written);  // whatever did not go out cannot be helped now
    tcsetattr(shown_tty, TCSANOW, &found_modes);
    screen_shown = 0;
}

void poke_wake_pipe()
{
    int saved = errno;
    char byte = 0;
    if (write(wake_pipe[1], &byte, 1) < 0) {
        // A full pipe has a wake-up pending already.
    }
    errno = saved;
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

// The signals the console takes while it holds the terminal, and what they
// did before. Those that end the process are the platform's (host_signals.h).
struct Taken {
    int signal;
    void (*handler)(int);
    struct sigaction previous;
    bool taken;
};
Taken taken_signals[] = {
    {SIGTSTP, on_suspend, {}, false},
    {SIGCONT, on_continue, {}, false},
    {SIGWINCH, on_resize, {}, false},
};

void take_console_signals()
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

void restore_console_signals()
{
    for (Taken& entry : taken_signals) {
        if (entry.taken) {
            sigaction(entry.signal, &entry.previous, nullptr);
            entry.taken = false;
        }
    }
}

} // namespace

TerminalConsole::TerminalConsole()
{
    // Opening the terminal changes nothing on it; it is only asked its size
    // until the first presentation.
    tty_ = handover::above_standard_streams(open("/dev/tty", O_RDWR | O_CLOEXEC));
    tty_error_ = errno;
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_pipe[0] = handover::above_standard_streams(wake_pipe[0]);
        wake_pipe[1] = handover::above_standard_streams(wake_pipe[1]);
    }
    // Without the pipe a signal still ends a wait that it interrupts.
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
        writer_.bell();
    }
}

void TerminalConsole::release()
{
    if (state_ == State::shown) {
        draw();
        give_back();
    }
}

void TerminalConsole::abandon()
{
    if (state_ == State::shown) {
        give_back();
    }
    state_ = State::unavailable;
}

void TerminalConsole::wake() { poke_wake_pipe(); }

void TerminalConsole::set_up()
{
    // What the program wrote before goes out before the screen is taken.
    std::fflush(nullptr);
    if (tty_ < 0) {
        pc_fail("No terminal to show the screen on: /dev/tty (%s)", std::strerror(tty_error_));
    }
    // The character set is all the terminal needs of the user's locale;
    // messages stay in the run-time library's own words, as before the
    // screen was taken.
    std::setlocale(LC_CTYPE, "");
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        pc_fail("No terminal type to show the screen with: TERM is not set");
    }
    if (!caps_.load(type, tty_)) {
        if (errno == ENOMEM) {
            pc_fail("Not enough memory to show the screen on terminal type <%s>", type);
        }
        pc_fail("Cannot show the screen on terminal type <%s>", type);
    }
    // A terminal that cannot move its cursor cannot show a screen.
    if (!caps_.has(CAP_CUP)) {
        pc_fail("Cannot show the screen on terminal type <%s>", type);
    }
    writer_.setup(tty_, caps_, glyphs_for(caps_));
    shown_tty = tty_;
    give_back_bytes = writer_.give_back_bytes();
    host_signals_at_death(give_back_from_handler);
}

void TerminalConsole::take_terminal()
{
    if (state_ == State::untouched) {
        set_up();
    }
    // As found now: whoever stopped us may have changed them meanwhile.
    if (tcgetattr(tty_, &found_modes) != 0) {
        pc_fail("Lost the terminal: /dev/tty (%s)", std::strerror(errno));
    }
    ours_ = found_modes;
    // Not raw: Ctrl-C and Ctrl-Z stay signals. Ctrl-S and Ctrl-Q are keys
    // like any other, not the terminal's flow control.
    ours_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    ours_.c_lflag |= ISIG;
    ours_.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    // A line feed that keeps its column is the cheapest way down a line.
    ours_.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    ours_.c_cc[VMIN] = 1;
    ours_.c_cc[VTIME] = 0;
    take_console_signals();
    screen_shown = 1;
    tcsetattr(tty_, TCSANOW, &ours_);
    fit_to_terminal();
    writer_.take();
    state_ = State::shown;
}

void TerminalConsole::give_back()
{
    writer_.give_back();
    tcsetattr(tty_, TCSANOW, &found_modes);
    screen_shown = 0;
    state_ = State::given_back;
    restore_console_signals();
}

void TerminalConsole::fit_to_terminal()
{
    winsize size{};
    if (ioctl(tty_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    } else if (columns_ == 0) {
        // A terminal that does not know its size is taken to be the mode's.
        columns_ = pc_columns();
        rows_ = pc_rows();
    }
    writer_.forget();
}

void TerminalConsole::handle_signals()
{
    if (suspend_requested) {
        suspend_requested = 0;
        give_back(); // Ctrl-Z's own action is back in place
        raise(SIGTSTP);
        // Continued: the next presentation takes the terminal again.
        return;
    }
    if (continued) {
        continued = 0;
        tcsetattr(tty_, TCSANOW, &ours_);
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
            decoder_.expire(keys_);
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
    // No more bytes than the queue has room for keys: each byte makes one
    // key at most. The queue is empty here, all of it delivered.
    char bytes[KeyQueue::CAPACITY];
    ssize_t count = read(tty_, bytes, std::min(sizeof bytes, keys_.room()));
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        pc_fail("Lost the terminal: /dev/tty (%s)", std::strerror(count == 0 ? EIO : errno));
    }
    decoder_.feed({bytes, static_cast<std::size_t>(count)}, keys_);
}

bool TerminalConsole::deliver_keys()
{
    bool stored = false;
    while (!keys_.empty() && pc_store_key(keys_.front())) {
        keys_.pop();
        stored = true;
    }
    return stored;
}

void TerminalConsole::draw() { writer_.update(pc_display(), columns_, rows_); }
