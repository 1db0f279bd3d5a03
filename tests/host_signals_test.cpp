#include <csignal>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child.h"
#include "host_signals.h"

namespace {

void report_undone() { child_report("undone"); }
void report_own(int) { child_report("own"); }

// Each signal that ends a process by default still ends it, after the
// actions; one that was ignored at the start stays ignored, and one that
// had a handler keeps it.
TEST(HostSignals, EndAsTheyWouldHaveAfterTheActions)
{
    const int ending[] = {SIGHUP,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF,
                          SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS,  SIGSEGV, SIGABRT,  SIGBUS,    SIGFPE,
                          SIGILL,  SIGRTMIN, SIGRTMAX};
    for (int signal : ending) {
        EXPECT_TRUE(host_signal_taken(signal)) << signal;
        struct Start {
            void (*handler)(int);
            const char* report;  // what the child reports; empty: it died of the signal
        } starts[] = {{SIG_DFL, "undone"}, {SIG_IGN, "survived"}, {report_own, "ownsurvived"}};
        for (const Start& start : starts) {
            ChildResult result = run_in_child([signal, &start] {
                std::signal(signal, start.handler);
                host_signals_take();
                host_signals_at_death(report_undone);
                raise(signal);
                child_report("survived");
            });
            EXPECT_EQ(result.report, start.report) << signal;
            EXPECT_EQ(result.status, start.handler == SIG_DFL ? 128 + signal : 254) << signal;
        }
    }
    for (int other : {SIGINT, SIGPIPE, SIGCHLD, SIGWINCH, SIGTSTP, SIGCONT}) {
        EXPECT_FALSE(host_signal_taken(other)) << other;
    }
}

TEST(HostSignals, AReaderThatWentAwayEndsNothing)
{
    ChildResult result = run_in_child([] {
        host_signals_take();
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        errno = 0;
        EXPECT_EQ(write(ends[1], "x", 1), -1);
        child_report(errno == EPIPE ? "EPIPE" : "other");
    });
    EXPECT_EQ(result.status, 254);
    EXPECT_EQ(result.report, "EPIPE");
}

} // namespace
