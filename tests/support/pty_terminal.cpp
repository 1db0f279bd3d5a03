/*
 * Runs a program on a pseudo-terminal and follows what it shows. Its output comes in through pump,
 * which keeps the raw bytes in output_ and feeds the emulator; keys and the emulator's answers go
 * out through send. No thread reads in the background: the screen moves on only while a wait, or a
 * send that has to retry, is pumping. start comes before anything that uses the child or the
 * descriptors, and wait_exit collects the child's status and the last of its output.
 */
#include "pty_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

// The screen takes its size from options_, since the parameter has been moved from by then;
// options_ must therefore be declared before screen_.
PtyTerminal::PtyTerminal(Options options)
    : options_(std::move(options)), screen_(options_.columns, options_.rows)
{
    // The emulator's answers and its keyboard go to the program.
    screen_.on_output = [this](std::string_view bytes) { send(bytes); };
}

PtyTerminal::~PtyTerminal()
{
    // A status of 0 or more means that the child was already reaped, and its process id may belong
    // to another process by now.
    if (child_ > 0 && status_ < 0) {
        ::kill(child_, SIGKILL);
        // Reaps the killed child, which would otherwise stay as a zombie.
        waitpid(child_, nullptr, 0);
    }
    for (int fd : {master_, slave_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void PtyTerminal::start(const std::vector<std::string>& command)
{
    // The pointers lead into command's strings, which must live until the exec. Its first word has
    // to be a path, as execv does not search PATH.
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options_.columns);
    size.ws_row = static_cast<unsigned short>(options_.rows);
    // Our own end of the slave side stays open, so that the terminal's
    // modes can still be read after the program has ended.
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Taken before the fork, so that the program cannot have changed the modes yet.
    tcgetattr(slave_, &initial_modes_);
    child_ = fork();
    if (child_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child_ == 0) {
        close(master_);
        // Starts a new session with the slave side as controlling terminal and as standard input,
        // output and error. The statuses 125, 126 and 127 tell which step failed: terminal,
        // directory or exec.
        if (login_tty(slave_) != 0) {
            _exit(125);
        }
        // As a shell starts a program: default signal actions, nothing blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // An exec leaves ignored signals ignored and keeps the signal mask, so both have to be
        // reset here.
        for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE}) {
            std::signal(signal, SIG_DFL);
        }
        if (!options_.directory.empty() && chdir(options_.directory.c_str()) != 0) {
            _exit(126);
        }
        setenv("TERM", options_.term.c_str(), 1);
        setenv("LC_ALL", options_.locale.c_str(), 1);
        // Programs may take these two in place of the terminal's real size, and would then miss a
        // resize.
        unsetenv("COLUMNS");
        unsetenv("LINES");
        for (const std::string& setting : options_.environment) {
            // putenv keeps the pointer itself, which is valid until the exec. Coming last, these
            // settings override TERM and LC_ALL above.
            putenv(const_cast<char*>(setting.c_str()));
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Without this, the read loop in pump would block once the output is used up.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtyTerminal::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            return; // the program has gone
        }
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else {
            // The terminal's input is full, or the write was interrupted. Reading meanwhile
            // matters, as the program may itself be stuck on output that nobody takes.
            pump(10);
        }
    }
}

void PtyTerminal::press(VTermKey key) { screen_.press(key); }

void PtyTerminal::resize(int columns, int rows)
{
    options_.columns = columns;
    options_.rows = rows;
    // Before the ioctl, so that the redraw it brings about meets an emulator of the new size.
    screen_.resize(columns, rows);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtyTerminal::kill(int signal) { ::kill(child_, signal); }

bool PtyTerminal::pump(int timeout_ms)
{
    pollfd fd = {master_, POLLIN, 0};
    // No output in time is not the end of it, hence true.
    if (poll(&fd, 1, timeout_ms) <= 0) {
        return true;
    }
    char bytes[4096];
    ssize_t count;
    // Reads until nothing is left; EAGAIN then means that more may come, and pump returns true.
    while ((count = read(master_, bytes, sizeof bytes)) > 0) {
        output_.append(bytes, static_cast<std::size_t>(count));
        screen_.feed({bytes, static_cast<std::size_t>(count)});
    }
    // EIO once the slave side is closed everywhere and all it wrote is read.
    return count < 0 && errno != EIO;
}

bool PtyTerminal::wait_for(const Predicate& holds, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the deadline, so that a timeout of 0 still checks once.
        if (holds(*this)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        pump(20);
    }
}

bool PtyTerminal::wait_for_text(int row, std::string_view text, std::chrono::milliseconds timeout)
{
    return wait_for([&](const PtyTerminal& t) { return t.row_text(row).find(text) != std::string::npos; },
                    timeout);
}

int PtyTerminal::wait_exit(std::chrono::milliseconds timeout)
{
    // A child can be waited for only once, so later calls answer from the stored status.
    if (status_ >= 0) {
        return status_;
    }
    wait_for(
        [&](const PtyTerminal&) {
            int wstatus;
            // Polled between pumps, because a program blocked on unread output would never get to
            // its exit.
            if (waitpid(child_, &wstatus, WNOHANG) != child_) {
                return false;
            }
            // As a shell reports it: an end by SIGKILL (9) gives 128 + 9 = 137.
            status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
            return true;
        },
        timeout);
    // Still negative: the program is running, and the terminal stays open.
    if (status_ < 0) {
        return status_;
    }
    // What it wrote last may still be on its way. With our end of the slave
    // side closed too, the master reads it all and then reports the end.
    final_modes_ = modes();
    close(slave_);
    slave_ = -1;
    // Bounded, since another process that still holds the slave side would keep the end from being
    // reported.
    auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (pump(20) && std::chrono::steady_clock::now() < deadline) {
    }
    return status_;
}

termios PtyTerminal::modes() const
{
    if (slave_ < 0) {
        return final_modes_;
    }
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

bool PtyTerminal::modes_as_found() const
{
    termios now = modes();
    // Field by field; the line speeds are not compared.
    return now.c_iflag == initial_modes_.c_iflag && now.c_oflag == initial_modes_.c_oflag &&
           now.c_cflag == initial_modes_.c_cflag && now.c_lflag == initial_modes_.c_lflag &&
           std::memcmp(now.c_cc, initial_modes_.c_cc, sizeof now.c_cc) == 0;
}

std::string PtyTerminal::modes_left_set() const
{
    // Set by the last of its two sequences that the program wrote.
    auto left_on = [this](std::string_view on, std::string_view off) {
        // On, off, on counts as left set, as the last "on" lies behind the last "off". This needs
        // the whole output from the start.
        std::size_t set = output_.rfind(on);
        return set != std::string::npos && (output_.rfind(off) == std::string::npos || output_.rfind(off) < set);
    };
    std::string left;
    if (left_on("\x1b[?1h", "\x1b[?1l") || left_on("\x1b=", "\x1b>")) {
        left += " keypad transmit mode";
    }
    // The closing sequence ends in r, which restores a saved mode, not in l, which would reset it.
    if (left_on("\x1b[?1007h", "\x1b[?1007r")) {
        left += " alternate scroll mode";
    }
    // Asked of the emulator, since many different sequences change the attributes.
    if (!screen_.pen_is_default()) {
        left += " attributes";
    }
    return left;
}
