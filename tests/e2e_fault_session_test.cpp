// The faults of a session on the real program in a pseudo-terminal: an
// allocation failing in each phase of a run, a readme larger than the
// memory the process may use, and standard output or error closed, full,
// or a pipe that no one reads. Each run ends with its status and message,
// and the terminal is given back. The headless tests fail every allocation
// of the session in turn; these prove the way out of each phase on a real
// terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "launcher_screens.h"
#include "pty_session.h"

namespace {

using session::on_terminal;

// The session in the program built with the failing allocator, until it
// ends; returns the status. setting arms the allocator.
int run_failing(PtyTerminal& terminal, const std::string& setting)
{
    terminal.start({"/usr/bin/env", setting, FAILING_BINARY});
    session::type_steps(terminal, 0);
    return terminal.wait_exit();
}

int run_failing(PtyTerminal& terminal, long nth)
{
    return run_failing(terminal, "FAIL_ALLOCATION=" + std::to_string(nth));
}

// The message of the failure that the output holds, "" for none.
std::string failure_in(const std::string& output)
{
    const std::string lead = on_terminal("\n  ERROR\t"), end = on_terminal("!\n");
    std::size_t at = output.find(lead);
    if (at == std::string::npos) {
        return "";
    }
    at += lead.size();
    return output.substr(at, output.find(end, at) - at);
}

bool one_of(const std::string& failure, const std::vector<std::string>& failures)
{
    return std::find(failures.begin(), failures.end(), failure) != failures.end();
}

// An allocation failing in each phase of a run: the way out of each gives
// the terminal back with nothing on it but the title and the message.
TEST(AllocationFailure, InEachPhaseEndsWithItsSiteAndTheTerminalGivenBack)
{
    struct Phase {
        const char* what;
        std::string site;  // its first allocation there fails
    } phases[] = {
        {"before the screen is taken", "83 install"},
        {"at the menu, as the viewer starts", "349 install"},
        {"in the viewer, its window over the menu", "365 install"},
    };
    for (const Phase& phase : phases) {
        long nth = session::nth_allocation(phase.site);
        SCOPED_TRACE(testing::Message() << phase.what << ": allocation " << nth << " at " << phase.site);
        ASSERT_GT(nth, 0);
        session::Directory directory;
        PtyTerminal terminal(session::options_in(directory));
        ASSERT_EQ(run_failing(terminal, nth), 7);
        EXPECT_TRUE(session::terminal_given_back(terminal, title_line + session::out_of_memory(phase.site)));
    }
}

// The platform's own allocations, the throwing forms: the last one made
// during the install record check, where the record cannot be read and the
// menu comes; and the first one after it, where a file of the viewer
// cannot be opened or its size taken.
TEST(AllocationFailure, OfThePlatformEndsWithTheFailureOfItsServiceAndTheTerminalGivenBack)
{
    long in_record_check = 0, count = 0;
    {
        session::Directory directory;
        PtyTerminal terminal(session::options_in(directory));
        ASSERT_EQ(run_failing(terminal, "COUNT_ALLOCATIONS=1"), 0);
        std::size_t at = terminal.output().find("throwing allocations: ");
        ASSERT_NE(at, std::string::npos) << terminal.output();
        ASSERT_EQ(std::sscanf(terminal.output().c_str() + at, "throwing allocations: %ld %ld", &in_record_check,
                              &count),
                  2);
        ASSERT_GT(in_record_check, 0);
        ASSERT_GT(count, in_record_check);
    }
    for (long nth : {in_record_check, in_record_check + 1}) {
        SCOPED_TRACE(testing::Message() << "throwing allocation " << nth << " of " << count);
        session::Directory directory;
        PtyTerminal terminal(session::options_in(directory));
        terminal.start({"/usr/bin/env", "FAIL_THROWING_ALLOCATION=" + std::to_string(nth), FAILING_BINARY});
        std::size_t steps = session::type_steps(terminal, 0);
        int status = terminal.wait_exit();
        if (nth == in_record_check) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(steps, session::steps.size());
            EXPECT_TRUE(session::terminal_given_back(terminal, title_line));
        } else {
            EXPECT_EQ(status, 7);
            std::string failure = failure_in(terminal.output());
            EXPECT_TRUE(one_of(failure, session::throwing_failures)) << terminal.output();
            EXPECT_TRUE(session::terminal_given_back(terminal, title_line + error_line(failure)));
        }
    }
}

TEST(AllocationCount, OneMoreThanTheSessionMakesIsNeverReached)
{
    session::Directory directory;
    PtyTerminal terminal(session::options_in(directory));
    EXPECT_EQ(run_failing(terminal, static_cast<long>(session::sites().size()) + 1), 0);
    EXPECT_EQ(terminal.output().find("ERROR"), std::string::npos);
    EXPECT_TRUE(session::terminal_given_back(terminal, title_line));
}

TEST(MemoryLimit, AReadmeLargerThanTheProcessMayUse)
{
    if (session::address_sanitizer()) {
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so RLIMIT_AS cannot be set";
    }
    session::Directory directory;
    ASSERT_EQ(truncate((directory.path / "readme.txt").c_str(), 1L << 30), 0);  // sparse
    PtyTerminal terminal(session::options_in(directory));
    // The shell's ulimit is setrlimit(RLIMIT_AS), in KiB.
    terminal.start({"/bin/sh", "-c", "ulimit -v 262144 && exec \"$0\"", BRUMVEL_BINARY});
    ASSERT_TRUE(session::wait_for_screen(terminal, session::steps[0], PtyTerminal::WAIT));
    terminal.send("R");
    EXPECT_EQ(terminal.wait_exit(std::chrono::seconds(30)), 7);
    std::string failure = failure_in(terminal.output());
    EXPECT_TRUE(one_of(failure, {session::out_of_memory_at("275 memfile"), session::out_of_memory_at("88 dllist")}))
        << "loading must fail when it opens a block or its node: " << failure;
    EXPECT_TRUE(session::terminal_given_back(terminal, title_line + error_line(failure)));
}

// Address space from too little for the program to start up to enough for
// a whole session: wherever memory runs out, the run ends with a failure
// that names it (the memory message, or a file that could not be opened
// for want of it) and the terminal given back; it never dies of it. The
// heap reserves address space in large pieces, so the limits go up by
// 256 KiB until several in a row were enough.
TEST(MemoryLimit, EveryLimitFromTooLittleToEnough)
{
    if (session::address_sanitizer()) {
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so RLIMIT_AS cannot be set";
    }
    int started = 0, failed = 0, enough_in_a_row = 0;
    for (int kib = 2048; kib <= 256 * 1024 && enough_in_a_row < 4; kib += 256) {
        SCOPED_TRACE(testing::Message() << "ulimit -v " << kib);
        session::Directory directory;
        PtyTerminal terminal(session::options_in(directory));
        terminal.start({"/bin/sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\"", BRUMVEL_BINARY});
        std::size_t steps = 0;
        if (session::wait_for_screen(terminal, session::steps[0], PtyTerminal::WAIT)) {
            steps = session::type_steps(terminal, 1);
        }
        int status = terminal.wait_exit();
        const std::string& output = terminal.output();
        if (output.find("PC BRUMVEL.") == std::string::npos) {
            continue;  // the program never started: the loader or the C library gave up first
        }
        ++started;
        std::string failure = failure_in(output);
        if (status == 0) {
            EXPECT_EQ(steps, session::steps.size());
            EXPECT_TRUE(session::terminal_given_back(terminal, title_line));
            ++enough_in_a_row;
        } else {
            enough_in_a_row = 0;
            ++failed;
            EXPECT_EQ(status, 7);
            bool named = failure.starts_with("Not enough memory") || failure.starts_with("Opening <");
            EXPECT_TRUE(named) << output;
            EXPECT_TRUE(session::terminal_given_back(terminal, title_line + error_line(failure)));
        }
    }
    // The range held limits under which it started and failed, and enough.
    EXPECT_GT(failed, 0);
    EXPECT_EQ(enough_in_a_row, 4);
    EXPECT_GT(started, failed);
}

TEST(Streams, ClosedOrFullOutputChangesNoStatus)
{
    // A reader gone before the program writes its title line, as in
    // `brumvel | true`, but certainly gone.
    const std::string gone_reader = "exec > >(exit 0); wait $!; ";
    struct Case {
        std::string redirection;
        const char* keys;  // after the menu came
        int status;
    } cases[] = {
        {">&-", "E", 0}, {">/dev/full", "E", 0}, {"2>&-", "E", 0}, {"2>/dev/full", "E", 0},
        {">&-", "I", 1}, {">/dev/full", "P", 2}, {"2>&-", "R", 7}, {"2>/dev/full", "R", 7},
        {gone_reader, "E", 0}, {gone_reader, "I", 1}, {gone_reader, "R", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.redirection << ", " << c.keys);
        session::Directory directory;
        if (c.status == 7) {
            std::filesystem::remove(directory.path / "readme.txt");
        }
        PtyTerminal terminal(session::options_in(directory));
        std::string line = c.redirection == gone_reader ? gone_reader + "exec \"$0\"" : "exec \"$0\" " + c.redirection;
        terminal.start({"/bin/bash", "-c", line, BRUMVEL_BINARY});
        ASSERT_TRUE(session::wait_for_screen(terminal, session::steps[0], PtyTerminal::WAIT));
        terminal.send(c.keys);
        EXPECT_EQ(terminal.wait_exit(), c.status);
        // Only what went to the terminal shows on it: nothing of a stream
        // that was closed or redirected.
        bool error_redirected = c.redirection.starts_with("2>");
        std::string written = error_redirected ? title_line : "";
        if (c.status == 7 && !error_redirected) {
            written += error_line("Opening <README.TXT>");
        }
        EXPECT_TRUE(session::terminal_given_back(terminal, written));
    }
}

} // namespace
