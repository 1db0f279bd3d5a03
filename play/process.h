// The programs the play command starts, each run in the foreground as a
// shell runs a command: with an argument vector, never through a shell,
// and waited for.
//
// While a child runs, the keys that interrupt (Ctrl-C, Ctrl-\) are the
// child's: the terminal sends their signals to it too, and the play command
// ignores them, so a launcher that takes Ctrl-C as Ctrl-Break ends it
// quietly. Any other signal that would end the play command
// (ending_signals.h), but those of a fault of its own, is passed on to the
// child, again and again until the child ends, and acted on once it has,
// so that nothing the play command made outlives it. A child that has not
// ended KILL_GRACE after the first is killed (SIGKILL): a DOSBox
// deadlocked in its own SIGTERM handler never ends otherwise. After a
// child that a signal ended, the terminal's modes are put back as they
// were when it started.
//
// Children get every signal as the play command found it when it started,
// SIGPIPE included, but for what a parent may leave by mistake: SIGCHLD
// ignored, which would have the kernel reap every child (and every child's
// child) unseen, and signals blocked, which would never reach the play
// command or its children. Those are put back to the default for both.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "result.h"

namespace play {

// How often a signal is passed on again, and how long after the first the
// child is killed.
constexpr std::chrono::milliseconds RESEND_INTERVAL{500};
constexpr std::chrono::milliseconds KILL_GRACE{2000};

// Takes the signals; called once, first thing.
void take_signals();

// The signal that should end the play command, once it has tidied up; 0
// while there is none.
int pending_signal();

// Waits until fd is readable; false, at once, when a signal that should
// end the play command has come, before the wait or during it.
bool wait_readable(int fd);

struct Outcome {
    bool started = false;  // false: error says why (an errno value)
    int error = 0;
    int status = 0;        // the exit status, when it ended by itself
    int signal = 0;        // or the signal that ended it
};

// Runs argv[0], an executable's path, with the arguments after it, in
// directory (empty: ours), with the settings ("NAME=value") on top of our
// environment. Nothing is started once a signal is pending.
Outcome run_program(const std::vector<std::string>& argv, const std::string& directory = "",
                    const std::vector<std::string>& settings = {});

// A program that runs beside the one that run_program waits for, for as
// long as that run lasts (the synthesizer that DOSBox plays its music on).
// Its standard input is a pipe that only the play command holds, so that it
// reads no terminal and sees its input end when the play command ends,
// however it ends; its output and errors go where it was told. It is a
// process group of its own, out of reach of the terminal's keys, and gets
// the signals as run_program's children do. Should the play command die
// first, the kernel kills it at once (PR_SET_PDEATHSIG, which posix_spawn
// cannot ask for: it is started by fork and exec). The death signal comes
// when the thread that started it ends: the play command has one thread.
class Companion {
public:
    Companion() = default;
    Companion(Companion&& other) noexcept;
    Companion& operator=(Companion&& other) noexcept;
    ~Companion() { end(); }

    pid_t pid() const { return pid_; }
    // Whether it still runs (it is not reaped until end()).
    bool running() const;
    // Ends it, if it runs: its input closed and SIGTERM, SIGKILL once
    // COMPANION_GRACE has passed; then reaped.
    void end();

private:
    friend Result<Companion> start_companion(const std::vector<std::string>& argv, int output);
    pid_t pid_ = -1;
    int input_ = -1;
};
constexpr std::chrono::milliseconds COMPANION_GRACE{500};

// Starts argv[0], an executable's path, with its output and errors on the
// descriptor output. A failure, with the cause, when it cannot be run
// (status CANNOT_EXECUTE, or NOT_FOUND) or once a signal is pending.
Result<Companion> start_companion(const std::vector<std::string>& argv, int output);

// Whether path is a program that can be run: a regular file that we may
// execute, never a directory.
bool is_executable_file(const std::string& path);

// The executable a command name stands for, as a shell finds it: a name
// with a slash as it is, any other on PATH (the system's default path when
// PATH is unset). Empty when there is none.
std::string find_program(const std::string& name);

// The directory that holds the running executable; none when the system
// does not say (no /proc).
std::optional<std::string> own_directory();

} // namespace play
