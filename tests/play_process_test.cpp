// The play command's children under signals, with /bin/sh stand-ins for
// the programs it runs. Each case runs in a child process of its own, which
// takes the signals as the play command does, runs the stand-in and ends
// as the play command ends: by the signal that was pending, once its child
// has ended. A stand-in signals its parent itself, so that the signal
// comes while it runs.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "process.h"

namespace {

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
            end_by_signal(pending_signal());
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

} // namespace
