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
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "ending_signals.h"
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

} // namespace
