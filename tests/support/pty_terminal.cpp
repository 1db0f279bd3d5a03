#include "pty_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

void append_utf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int colour_index(const VTermColor& colour, bool default_colour)
{
    if (default_colour || !VTERM_COLOR_IS_INDEXED(&colour)) {
        return PtyTerminal::DEFAULT_COLOUR;
    }
    return colour.indexed.idx;
}

// libvterm 0.1.4 wraps too early after a repeat (REP) that ends one column
// before the margin, where real terminals do not. The program is given its
// terminal's description without REP, so that it never sends one: the same
// entry less that capability, in a directory of our own (TERMINFO).
std::string terminfo_without_repeat(const std::string& term)
{
    static const std::string directory = [] {
        std::string name = "/tmp/pty-terminfo-" + std::to_string(getpid());
        std::atexit([] { std::filesystem::remove_all("/tmp/pty-terminfo-" + std::to_string(getpid())); });
        return name;
    }();
    std::filesystem::create_directories(directory);
    std::string command = "infocmp -1 -x " + term + " | grep -v '^\trep=' > " + directory + "/source && tic -x -o " +
                          directory + " " + directory + "/source 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("no terminal description for " + term);
    }
    return directory;
}

} // namespace

PtyTerminal::PtyTerminal(Options options) : options_(std::move(options))
{
    vterm_ = vterm_new(options_.rows, options_.columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, on_output, this);
    screen_ = vterm_obtain_screen(vterm_);
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, on_property, nullptr, nullptr, nullptr, nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal()
{
    if (child_ > 0 && status_ < 0) {
        ::kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    for (int fd : {master_, slave_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    vterm_free(vterm_);
}

void PtyTerminal::start(const std::vector<std::string>& command)
{
    std::string terminfo = terminfo_without_repeat(options_.term);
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
    tcgetattr(slave_, &initial_modes_);
    child_ = fork();
    if (child_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child_ == 0) {
        close(master_);
        if (login_tty(slave_) != 0) {
            _exit(125);
        }
        // As a shell starts a program: default signal actions, nothing blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE}) {
            std::signal(signal, SIG_DFL);
        }
        if (!options_.directory.empty() && chdir(options_.directory.c_str()) != 0) {
            _exit(126);
        }
        setenv("TERM", options_.term.c_str(), 1);
        setenv("TERMINFO", terminfo.c_str(), 1);
        setenv("LC_ALL", options_.locale.c_str(), 1);
        unsetenv("COLUMNS");
        unsetenv("LINES");
        for (const std::string& setting : options_.environment) {
            putenv(const_cast<char*>(setting.c_str()));
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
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
            pump(10);
        }
    }
}

void PtyTerminal::press(VTermKey key) { vterm_keyboard_key(vterm_, key, VTERM_MOD_NONE); }

void PtyTerminal::resize(int columns, int rows)
{
    options_.columns = columns;
    options_.rows = rows;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtyTerminal::kill(int signal) { ::kill(child_, signal); }

bool PtyTerminal::pump(int timeout_ms)
{
    pollfd fd = {master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) {
        return true;
    }
    char bytes[4096];
    ssize_t count;
    while ((count = read(master_, bytes, sizeof bytes)) > 0) {
        output_.append(bytes, static_cast<std::size_t>(count));
        vterm_input_write(vterm_, bytes, static_cast<std::size_t>(count));
    }
    // EIO once the slave side is closed everywhere and all it wrote is read.
    return count < 0 && errno != EIO;
}

bool PtyTerminal::wait_for(const Predicate& holds, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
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
    if (status_ >= 0) {
        return status_;
    }
    wait_for(
        [&](const PtyTerminal&) {
            int wstatus;
            if (waitpid(child_, &wstatus, WNOHANG) != child_) {
                return false;
            }
            status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
            return true;
        },
        timeout);
    if (status_ < 0) {
        return status_;
    }
    // What it wrote last may still be on its way. With our end of the slave
    // side closed too, the master reads it all and then reports the end.
    final_modes_ = modes();
    close(slave_);
    slave_ = -1;
    auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (pump(20) && std::chrono::steady_clock::now() < deadline) {
    }
    return status_;
}

PtyTerminal::Cell PtyTerminal::cell(int column, int row) const
{
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, {row, column}, &cell);
    return {cell.chars[0] != 0 ? cell.chars[0] : U' ',
            colour_index(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)),
            colour_index(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)), cell.attrs.bold != 0,
            cell.attrs.blink != 0, cell.attrs.reverse != 0};
}

std::string PtyTerminal::text(int column, int row, int length) const
{
    std::string text;
    for (int end = column + length; column < end; ++column) {
        append_utf8(text, cell(column, row).glyph);
    }
    return text;
}

std::string PtyTerminal::row_text(int row) const
{
    std::string row_text = text(0, row, options_.columns);
    return row_text.erase(row_text.find_last_not_of(' ') + 1);
}

std::string PtyTerminal::screen_text() const
{
    std::string text;
    for (int row = 0; row < options_.rows; ++row) {
        text += row_text(row) + "\n";
    }
    return text;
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
    return now.c_iflag == initial_modes_.c_iflag && now.c_oflag == initial_modes_.c_oflag &&
           now.c_cflag == initial_modes_.c_cflag && now.c_lflag == initial_modes_.c_lflag &&
           std::memcmp(now.c_cc, initial_modes_.c_cc, sizeof now.c_cc) == 0;
}

PtyTerminal::Cursor PtyTerminal::cursor() const
{
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return {position.col, position.row, cursor_visible_};
}

int PtyTerminal::on_property(VTermProp property, VTermValue* value, void* user)
{
    auto* terminal = static_cast<PtyTerminal*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) {
        terminal->cursor_visible_ = value->boolean;
    } else if (property == VTERM_PROP_ALTSCREEN) {
        terminal->alternate_screen_ = value->boolean;
    }
    return 1;
}

void PtyTerminal::on_output(const char* bytes, std::size_t length, void* user)
{
    // The emulator's answers and its keyboard go to the program.
    static_cast<PtyTerminal*>(user)->send({bytes, length});
}
