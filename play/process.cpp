#include "process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "ending_signals.h"
#include "message.h"

extern char** environ;

namespace play {

namespace {

// The keys' signals, the child's alone while it runs.
constexpr int KEYS[] = {SIGINT, SIGQUIT};
// Raised by a fault of our own: never passed on, they end us at once.
constexpr int CRASHES[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV};

volatile std::sig_atomic_t pending = 0;
volatile std::sig_atomic_t child = 0;  // the running child's pid, or 0
sigset_t taken;        // the signals with our handler
sigset_t changed;      // those whose disposition the children get back as the default

sigset_t no_signals()
{
    sigset_t none;
    sigemptyset(&none);
    return none;
}

void on_signal(int signal)
{
    if (pending == 0) {
        pending = signal;
    }
    if (pid_t running = child; running > 0) {
        kill(running, signal);
    }
}

void set_handler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// A signal ignored when we started stays ignored, for us and the children.
void take(int signal, void (*handler)(int))
{
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
        return;
    }
    set_handler(signal, handler);
    sigaddset(&changed, signal);
    if (handler == on_signal) {
        sigaddset(&taken, signal);
    }
}

void keys_to_child(bool to_child)
{
    for (int key : KEYS) {
        if (sigismember(&taken, key)) {
            set_handler(key, to_child ? SIG_IGN : on_signal);
        }
    }
}

std::vector<std::string> environment_with(const std::vector<std::string>& settings)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string name(*entry, std::strcspn(*entry, "="));
        bool replaced = false;
        for (const std::string& setting : settings) {
            replaced = replaced || setting.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced) {
            environment.emplace_back(*entry);
        }
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    for (std::string& text : strings) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

// Waits until the child has ended, without reaping it, so that its pid
// cannot be used again while the handler may still send to it. A signal
// passed on is passed on again every RESEND_INTERVAL until the child ends
// (DOSBox loses a SIGTERM that comes while it starts), and KILL_GRACE after
// the first, SIGKILL instead. Our signals are blocked but while the wait
// sleeps, ppoll unblocking them and sleeping in one step: one that comes
// after the look at pending is held until then, and wakes it at once.
void wait_for_end(pid_t pid, const sigset_t& unblocked)
{
    using Clock = std::chrono::steady_clock;
    // Called directly: the C library's wrapper lacks C linkage in glibc 2.36.
    // Without it (an old kernel, a filter that refuses it), the end is
    // looked for at every interval.
    int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    std::optional<Clock::time_point> signalled, resend;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, pid, &info, WEXITED | WNOWAIT | WNOHANG) == 0 ? info.si_pid == pid : errno != EINTR) {
            break;
        }
        Clock::time_point now = Clock::now();
        if (pending != 0 && !signalled) {
            signalled = now;  // the handler passed it on
            resend = now + RESEND_INTERVAL;
        }
        if (resend && now >= *resend) {
            kill(pid, now - *signalled >= KILL_GRACE ? SIGKILL : pending);
            resend = now + RESEND_INTERVAL;
        }
        std::optional<Clock::duration> sleep;
        if (resend) {
            sleep = *resend - now;
        } else if (handle < 0) {
            sleep = RESEND_INTERVAL;
        }
        timespec timeout{};
        if (sleep) {
            auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(*sleep).count();
            timeout = {static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
        }
        // Readable once the child has ended.
        pollfd end = {handle, POLLIN, 0};
        ppoll(&end, handle >= 0 ? 1 : 0, sleep ? &timeout : nullptr, &unblocked);
    }
    if (handle >= 0) {
        close(handle);
    }
}

} // namespace

void take_signals()
{
    sigemptyset(&taken);
    sigemptyset(&changed);
    // The keys and every other signal that would end us but the crashes.
    sigset_t ours = handover::ending_signals();
    for (int crash : CRASHES) {
        sigdelset(&ours, crash);
    }
    // Our messages must not die with a reader that went away.
    sigdelset(&ours, SIGPIPE);
    take(SIGPIPE, SIG_IGN);
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (sigismember(&ours, signal) == 1) {
            take(signal, on_signal);
        }
    }
    // Once every handler is in place, so that a signal left pending by the
    // parent is acted on as any other.
    set_handler(SIGCHLD, SIG_DFL);
    sigset_t none = no_signals();
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

int pending_signal() { return pending; }

bool wait_readable(int fd)
{
    // Held from the look at pending until ppoll sleeps, as in the wait for
    // a child, so that no signal comes unseen between the two.
    sigset_t before;
    sigprocmask(SIG_BLOCK, &taken, &before);
    pollfd input = {fd, POLLIN, 0};
    int ready = 0;
    while (pending == 0 && ready <= 0) {
        ready = ppoll(&input, 1, nullptr, &before);
        if (ready < 0 && errno != EINTR) {
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return pending == 0 && ready > 0;
}

namespace {

// The terminal's modes while a child runs: one that dies by a signal it
// cannot catch (the KILL after the grace) cannot put back what it set, so
// we do, as a shell does for its jobs.
class TerminalModes {
public:
    TerminalModes() : saved_(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modes_) == 0) {}
    void put_back() const
    {
        // Only in the foreground: from the background the change would stop
        // us (SIGTTOU), and the terminal is not ours to set.
        if (saved_ && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
            tcsetattr(STDIN_FILENO, TCSADRAIN, &modes_);
        }
    }

private:
    struct termios modes_ {};
    bool saved_;
};

} // namespace

Outcome run_program(const std::vector<std::string>& argv, const std::string& directory,
                    const std::vector<std::string>& settings)
{
    TerminalModes modes;
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = environment_with(settings);
    std::vector<char*> argument_list = pointers(arguments);
    std::vector<char*> environment_list = pointers(environment);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none = no_signals();
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &changed);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    }

    // Our signals are held from the last look at pending until the wait
    // sleeps, and the handler knows the child by then.
    Outcome outcome;
    sigset_t before;
    sigprocmask(SIG_BLOCK, &taken, &before);
    pid_t pid = 0;
    if (pending != 0) {
        outcome.error = EINTR;
    } else {
        keys_to_child(true);
        outcome.error = posix_spawn(&pid, argument_list[0], &actions, &attributes, argument_list.data(),
                                    environment_list.data());
        outcome.started = outcome.error == 0;
        if (outcome.started) {
            child = pid;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    if (outcome.started) {
        wait_for_end(pid, before);
        child = 0;
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (WIFSIGNALED(wstatus)) {
            outcome.signal = WTERMSIG(wstatus);
            modes.put_back();
        } else {
            outcome.status = WEXITSTATUS(wstatus);
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    keys_to_child(false);
    return outcome;
}

Companion::Companion(Companion&& other) noexcept : pid_(other.pid_), input_(other.input_)
{
    other.pid_ = -1;
    other.input_ = -1;
}

Companion& Companion::operator=(Companion&& other) noexcept
{
    if (this != &other) {
        end();
        std::swap(pid_, other.pid_);
        std::swap(input_, other.input_);
    }
    return *this;
}

bool Companion::running() const
{
    siginfo_t info{};
    return pid_ > 0 && waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
           info.si_pid == 0;
}

void Companion::end()
{
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + COMPANION_GRACE;
    while (running() && std::chrono::steady_clock::now() < deadline) {
        poll(nullptr, 0, 5);
    }
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

Result<Companion> start_companion(const std::vector<std::string>& argv, int output)
{
    std::vector<std::string> arguments = argv;
    std::vector<char*> argument_list = pointers(arguments);
    int input[2], report[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        return Failure{FAILED, Message("cannot start ", argv[0], ": ", cause(errno))};
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        int error = errno;
        close(input[0]);
        close(input[1]);
        return Failure{FAILED, Message("cannot start ", argv[0], ": ", cause(error))};
    }
    // Every signal held until the child has put back the defaults: no
    // handler of ours may run in it.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    pid_t parent = getpid();
    pid_t pid = pending != 0 ? -1 : fork();
    if (pid == 0) {
        // Only calls that are safe after fork, up to the exec.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(NOT_FOUND);
        }
        setpgid(0, 0);
        dup2(input[0], STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        for (int signal = 1; signal <= SIGRTMAX; ++signal) {
            if (sigismember(&changed, signal) == 1) {
                set_handler(signal, SIG_DFL);
            }
        }
        sigset_t none = no_signals();
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(argument_list[0], argument_list.data(), environ);
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(NOT_FOUND);
    }
    int fork_error = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(input[0]);
    close(report[1]);
    Companion companion;
    if (pid < 0) {
        close(input[1]);
        close(report[0]);
        return Failure{FAILED, pending != 0 ? Message("a signal came before ", argv[0], " started")
                                            : Message("cannot start ", argv[0], ": ", cause(fork_error))};
    }
    int exec_error = 0;
    ssize_t got;
    while ((got = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    companion.pid_ = pid;
    companion.input_ = input[1];
    if (got > 0) {
        companion.end();
        return Failure{exec_error == ENOENT ? NOT_FOUND : CANNOT_EXECUTE,
                       Message("cannot run ", argv[0], ": ", cause(exec_error))};
    }
    return companion;
}

bool is_executable_file(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string find_program(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        return name;
    }
    std::string path;
    if (const char* setting = std::getenv("PATH"); setting != nullptr) {
        path = setting;
    } else {
        path.resize(confstr(_CS_PATH, nullptr, 0));
        confstr(_CS_PATH, path.data(), path.size());
        path.resize(std::strlen(path.c_str()));
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t end = std::min(path.find(':', start), path.size());
        std::string directory = path.substr(start, end - start);
        std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (is_executable_file(candidate)) {
            return candidate;
        }
        if (end == path.size()) {
            return "";
        }
        start = end + 1;
    }
}

std::optional<std::string> own_directory()
{
    std::string path(256, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            std::size_t slash = path.rfind('/');
            return slash == 0 ? "/" : path.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace play
