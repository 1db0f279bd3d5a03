// The play command's children under signals, with /bin/sh stand-ins for
// the programs it runs. Each case runs in a child process of its own, which
// takes the signals as the play command does, runs the stand-in and ends
// as the play command ends: by the signal that was pending, once its child
// has ended. A stand-in signals its parent itself, so that the signal
// comes while it runs.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "ending_signals.h"
#include "host_files.h"
#include "scratch_directory.h"
#include "private_mount.h"
#include "process.h"

namespace {

using namespace play;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct PlayRun {
    ChildResult child;  // the play process: its status and what the stand-in wrote
    Outcome outcome;    // how the stand-in ended
    Clock::duration took{};
};

// Runs argv as the play command runs a program, in a child process that
// first sets up what its parent would leave it.
PlayRun run_as_play(const std::vector<std::string>& argv, const std::function<void()>& inherited = [] {})
{
    PlayRun run;
    run.child = run_in_child([&] {
        inherited();
        take_signals();
        Clock::time_point start = Clock::now();
        Outcome outcome = run_program(argv);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        child_report(std::to_string(outcome.started) + " " + std::to_string(outcome.status) + " " +
                     std::to_string(outcome.signal) + " " + std::to_string(took));
        std::fflush(nullptr);
        if (pending_signal() != 0) {
            handover::end_by_signal(pending_signal());
        }
        _exit(0);
    });
    int started = 0;
    long long took = -1;
    std::sscanf(run.child.report.c_str(), "%d %d %d %lld", &started, &run.outcome.status, &run.outcome.signal, &took);
    run.outcome.started = started != 0;
    run.took = std::chrono::milliseconds(took);
    return run;
}

std::vector<std::string> shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

// The stand-ins' loop: short sleeps, so that a trap runs soon after its
// signal, and an end of their own well after the grace period, so that a
// play process that never kills them still ends the test.
const std::string loop = "i=0; while [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done";

TEST(PlayProcess, ASignalIsPassedOnUntilTheChildEndsAndEndsUsThen)
{
    struct Case {
        std::string name;
        std::string script;
        int ended_by;                          // the signal that ended the stand-in
        Clock::duration at_least, at_most;     // how long it ran
        std::string wrote;                     // on standard error
    } cases[] = {
        {"ended by the first", "kill -TERM $PPID; " + loop, SIGTERM, 0ms, 400ms, ""},
        {"ignores the first", "trap 'trap - TERM; echo first >&2' TERM; kill -TERM $PPID; " + loop, SIGTERM,
         RESEND_INTERVAL - 50ms, RESEND_INTERVAL + 400ms, "first\n"},
        // Hears every one and never ends: killed once the grace is over.
        {"never ends", "trap 'echo again >&2' TERM; kill -TERM $PPID; " + loop, SIGKILL, KILL_GRACE - 50ms,
         KILL_GRACE + 1s, "again\nagain\nagain\nagain\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayRun run = run_as_play(shell(c.script));
        EXPECT_TRUE(run.outcome.started);
        EXPECT_EQ(run.outcome.signal, c.ended_by) << run.child.report;
        EXPECT_GE(run.took, c.at_least);
        EXPECT_LE(run.took, c.at_most);
        EXPECT_EQ(run.child.err, c.wrote);
        EXPECT_EQ(run.child.status, 128 + SIGTERM) << "not ended by the signal it was sent";
    }
}

// What a parent leaves behind that would change waiting or what the
// children get: an ignored SIGCHLD makes every child's status 0 (the kernel
// reaps it at once), a blocked signal would never reach us or the child.
// An ignored SIGHUP is a request (nohup), kept for the children.
TEST(PlayProcess, WaitsAndPassesOnWhateverTheParentLeft)
{
    auto parent = [] {
        for (int signal = 1; signal < SIGRTMIN; ++signal) {
            std::signal(signal, SIG_DFL);  // whatever ours had
        }
        std::signal(SIGCHLD, SIG_IGN);
        std::signal(SIGHUP, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : {SIGTERM, SIGCHLD, SIGUSR1}) {
            sigaddset(&blocked, signal);
        }
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
    };
    PlayRun run = run_as_play(shell("exit 7"), parent);
    EXPECT_EQ(run.outcome.status, 7);
    EXPECT_EQ(run.child.status, 0);

    // The child's blocked and ignored signals, as bit masks. The C library's
    // posix_spawn leaves its own two (32 and 33) ignored in every child; they
    // are not the play command's to give.
    run = run_as_play({"/bin/grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"}, parent);
    unsigned long long blocked = ~0ull, ignored = ~0ull;
    std::sscanf(run.child.out.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored);
    EXPECT_EQ(blocked, 0u) << run.child.out;
    EXPECT_EQ(ignored & ~(3ull << 31), 1ull << (SIGHUP - 1)) << run.child.out;

    run = run_as_play(shell("kill -TERM $PPID; " + loop), parent);
    EXPECT_EQ(run.outcome.signal, SIGTERM);
    EXPECT_EQ(run.child.status, 128 + SIGTERM);
}

// Waiting for a key ends for a signal that came before the wait or during
// it, and for input that is there.
TEST(PlayProcess, WaitingForInputEndsForASignal)
{
    ChildResult child = run_in_child([] {
        take_signals();
        int ends[2];
        if (pipe(ends) != 0) {
            _exit(1);
        }
        std::string said;
        if (write(ends[1], "\n", 1) == 1) {
            said += wait_readable(ends[0]) ? "readable" : "not readable";
        }
        char byte;
        if (read(ends[0], &byte, 1) != 1) {
            _exit(1);
        }
        // A signal during the wait, from a child of ours a moment later.
        pid_t parent = getpid();
        if (fork() == 0) {
            usleep(200 * 1000);
            kill(parent, SIGTERM);
            _exit(0);
        }
        said += wait_readable(ends[0]) ? ", readable" : ", not readable";
        said += wait_readable(ends[0]) ? ", readable" : ", not readable";  // pending already
        child_report(said + " " + std::to_string(pending_signal()));
        _exit(0);
    });
    EXPECT_EQ(child.report, "readable, not readable, not readable " + std::to_string(SIGTERM));
}

// The executable's directory comes from /proc; without it (a chroot, a
// container) there is none, rather than an empty name that a file name
// joined to it would put in the root.
TEST(PlayProcess, OwnDirectoryWithAndWithoutProc)
{
    EXPECT_EQ(own_directory(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
    ChildResult child = run_in_child([] {
        if (!private_tmpfs("/proc", "size=4k")) {
            child_report("no namespace");
            _exit(0);
        }
        std::optional<std::string> own = own_directory();
        child_report(own ? "\"" + *own + "\"" : "none");
        _exit(0);
    });
    if (child.report == "no namespace") {
        GTEST_SKIP() << "no mount namespace can be made here to hide /proc";
    }
    EXPECT_EQ(child.report, "none");
}

// A play process traced by the test as a debugger traces a program, so that
// a signal can be made to come at any instruction of its wait.
class TracedPlay {
public:
    // Runs the stand-in, and stops once the stand-in has made ready: its
    // spawn has returned and the wait is next. False where it cannot be
    // traced.
    bool start(const std::string& script, const std::string& ready)
    {
        pid_ = fork();
        if (pid_ == 0) {
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
                _exit(99);
            }
            raise(SIGSTOP);
            take_signals();
            Outcome outcome = run_program(shell(script));
            if (pending_signal() != 0) {
                handover::end_by_signal(pending_signal());
            }
            _exit(outcome.started ? 0 : 98);
        }
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status) ||
            ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
            return false;
        }
        bool in_spawn = false;
        int passed_on = 0;
        for (;;) {
            if (ptrace(PTRACE_SYSCALL, pid_, nullptr, passed_on) != 0 || waitpid(pid_, &status, 0) != pid_ ||
                !WIFSTOPPED(status)) {
                return false;
            }
            passed_on = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
            __ptrace_syscall_info info{};
            if (passed_on != 0 || ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) <= 0) {
                continue;
            }
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                in_spawn = info.entry.nr == SYS_clone || info.entry.nr == SYS_clone3 || info.entry.nr == SYS_vfork;
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && in_spawn && !info.exit.is_error) {
                stand_in_ = static_cast<pid_t>(info.exit.rval);
                break;
            }
        }
        for (Clock::time_point end = Clock::now() + 10s; !std::filesystem::exists(ready); usleep(1000)) {
            if (Clock::now() > end) {
                return false;
            }
        }
        return true;
    }

    // Runs up to count instructions, one by one; how many ran before it
    // slept in a call instead.
    int step(int count)
    {
        for (int done = 0; done < count; ++done) {
            if (ptrace(PTRACE_SINGLESTEP, pid_, nullptr, nullptr) != 0 || !next_stop()) {
                return done;
            }
        }
        return count;
    }

    // The signal sent now, and the process let go.
    void signal_and_let_go(int signal)
    {
        kill(pid_, signal);
        signalled_ = Clock::now();
        if (stopped_) {
            ptrace(PTRACE_CONT, pid_, nullptr, nullptr);
        }
        // Its delivery, once the process lets it in.
        while (waitpid(pid_, &status_, 0) == pid_ && WIFSTOPPED(status_)) {
            if (WSTOPSIG(status_) == signal) {
                ptrace(PTRACE_DETACH, pid_, nullptr, signal);
                ended_ = false;
                return;
            }
            ptrace(PTRACE_CONT, pid_, nullptr, WSTOPSIG(status_) == SIGTRAP ? 0 : WSTOPSIG(status_));
        }
    }

    // Its status as the shell gives it (128 + the signal), once it has
    // ended within the time after the signal; none when it has not.
    std::optional<int> status_within(Clock::duration time)
    {
        while (!ended_ && !(ended_ = waitpid(pid_, &status_, WNOHANG) == pid_)) {
            if (Clock::now() >= signalled_ + time) {
                return std::nullopt;
            }
            usleep(10000);
        }
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }

    ~TracedPlay()
    {
        for (pid_t pid : {stand_in_, pid_}) {
            if (pid > 0) {
                kill(pid, SIGKILL);
            }
        }
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    // The stop after a step; false when the process sleeps in a call
    // instead (for 100 ms running no further).
    bool next_stop()
    {
        int status = 0;
        for (int spin = 0; spin < 1000; ++spin, sched_yield()) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                return WIFSTOPPED(status);
            }
        }
        for (int asleep = 0; asleep < 100; usleep(1000)) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                return WIFSTOPPED(status);
            }
            std::string stat = read_host_file("/proc/" + std::to_string(pid_) + "/stat");
            std::size_t end = stat.rfind(')');
            asleep = end != std::string::npos && stat.compare(end, 3, ") S") == 0 ? asleep + 1 : 0;
        }
        stopped_ = false;
        return false;
    }

    pid_t pid_ = -1;
    pid_t stand_in_ = -1;
    bool stopped_ = true;  // in a stop of the trace, not asleep in a call
    Clock::time_point signalled_;
    int status_ = 0;
    bool ended_ = true;
};

// SIGTERM at each of the last instructions before the wait sleeps, where a
// signal whose handler runs after the look at the pending signal would go
// unseen: passed on once, lost by a child that loses the first as DOSBox
// does while it starts, and never again. A first run, stepped from the
// spawn's return until it sleeps, counts the instructions; each of the
// others is stepped to one of the last before the sleep and signalled
// there. Whatever the instruction, the signal is passed on again, the
// child ends and the play process ends by the signal.
TEST(PlayProcess, ASignalAtAnyInstructionOfTheWaitIsPassedOnAgain)
{
    constexpr int LAST = 48;  // instructions before the sleep
    ScratchDirectory scratch("traced");
    auto script = [&](int run) {
        std::string ready = scratch.path("ready" + std::to_string(run));
        // Long enough to outlast the others' start on a loaded machine.
        return std::pair{"trap 'trap - TERM' TERM; : > " + ready + "; i=0; while [ $i -lt 1200 ]; do sleep 0.05; "
                         "i=$((i + 1)); done",
                         ready};
    };
    int before_sleep = 0;
    {
        TracedPlay play;
        auto [text, ready] = script(0);
        if (!play.start(text, ready)) {
            GTEST_SKIP() << "the test cannot trace a process here";
        }
        before_sleep = play.step(1000000);
    }
    if (before_sleep == 0) {
        GTEST_SKIP() << "the test cannot run a process one instruction at a time here";
    }
    ASSERT_GT(before_sleep, LAST);
    std::vector<std::unique_ptr<TracedPlay>> plays;
    for (int run = 1; run <= LAST; ++run) {
        auto [text, ready] = script(run);
        plays.push_back(std::make_unique<TracedPlay>());
        ASSERT_TRUE(plays.back()->start(text, ready));
        plays.back()->step(before_sleep - run);
        plays.back()->signal_and_let_go(SIGTERM);
    }
    for (int run = 1; run <= LAST; ++run) {
        EXPECT_EQ(plays[run - 1]->status_within(KILL_GRACE + 1s), 128 + SIGTERM)
            << "hung with the signal " << run << " instructions before the sleep";
    }
}

} // namespace
