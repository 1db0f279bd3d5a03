// The faults of a session on the real program in a pseudo-terminal: every
// allocation failing in turn, a readme larger than the memory the process
// may use, and standard output or error closed, full, or a pipe that no
// one reads. Each run ends with its status and message, and the terminal
// is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <string>
#include <unistd.h>

#include "pty_session.h"

namespace {

// What the terminal shows of a line the program wrote: the line ends as
// the terminal's output processing turns them.
std::string on_terminal(std::string line)
{
    for (std::size_t at = 0; (at = line.find('\n', at)) != std::string::npos; at += 2) {
        line.insert(at, "\r");
    }
    return line;
}

// The session in the program built with the failing allocator, until it
// ends; returns the status.
int run_failing(PtyTerminal& terminal, long nth)
{
    terminal.start({"/usr/bin/env", "FAIL_ALLOCATION=" + std::to_string(nth), FAILING_BINARY});
    session::type_steps(terminal, 0);
    return terminal.wait_exit();
}

// The allocations are shared out among a few tests that ctest runs side by
// side: allocation n belongs to shard n mod SHARDS.
constexpr long SHARDS = 6;

class EveryAllocation : public ::testing::TestWithParam<long> {};

TEST_P(EveryAllocation, EndsWithItsSiteAndTheTerminalGivenBack)
{
    const std::vector<std::string> sites = session::sites();
    for (long nth = GetParam() == 0 ? SHARDS : GetParam(); nth <= static_cast<long>(sites.size()); nth += SHARDS) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " at " << sites[nth - 1]);
        session::Directory directory;
        PtyTerminal terminal(session::options_in(directory));
        ASSERT_EQ(run_failing(terminal, nth), 7);
        EXPECT_NE(terminal.output().find(on_terminal(session::out_of_memory(sites[nth - 1]))), std::string::npos);
        EXPECT_TRUE(session::terminal_given_back(terminal));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryAllocation, ::testing::Range(0L, SHARDS));

// The platform's own allocations, the throwing forms, each failing in turn:
// during the install record check the record cannot be read and the menu
// comes; later a file of the viewer cannot be opened, or its size taken.
TEST(EveryThrowingAllocation, EndsWithTheFailureOfItsServiceAndTheTerminalGivenBack)
{
    long in_record_check = 0, count = 0;
    {
        session::Directory directory;
        PtyTerminal terminal(session::options_in(directory));
        terminal.start({"/usr/bin/env", "COUNT_ALLOCATIONS=1", FAILING_BINARY});
        ASSERT_EQ(session::type_steps(terminal, 0), session::steps.size());
        ASSERT_EQ(terminal.wait_exit(), 0);
        std::size_t at = terminal.output().find("throwing allocations: ");
        ASSERT_NE(at, std::string::npos) << terminal.output();
        ASSERT_EQ(std::sscanf(terminal.output().c_str() + at, "throwing allocations: %ld %ld", &in_record_check, &count), 2);
        ASSERT_GT(count, in_record_check);
    }
    const std::string failures[] = {"Opening <README.TXT>!", "Opening <BOOTDISK.TXT>!",
                                    "Not enough memory \xAE" "75 memfile\xAF!"};
    for (long nth = 1; nth <= count; ++nth) {
        SCOPED_TRACE(testing::Message() << "throwing allocation " << nth << " of " << count);
        session::Directory directory;
        PtyTerminal terminal(session::options_in(directory));
        terminal.start({"/usr/bin/env", "FAIL_THROWING_ALLOCATION=" + std::to_string(nth), FAILING_BINARY});
        std::size_t steps = session::type_steps(terminal, 0);
        int status = terminal.wait_exit();
        if (nth <= in_record_check) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(steps, session::steps.size());
        } else {
            EXPECT_EQ(status, 7);
            bool named = std::any_of(std::begin(failures), std::end(failures), [&](const std::string& failure) {
                return terminal.output().find("  ERROR\t" + failure) != std::string::npos;
            });
            EXPECT_TRUE(named) << terminal.output();
        }
        EXPECT_TRUE(session::terminal_given_back(terminal));
    }
}

TEST(AllocationCount, OneMoreThanTheSessionMakesIsNeverReached)
{
    session::Directory directory;
    PtyTerminal terminal(session::options_in(directory));
    EXPECT_EQ(run_failing(terminal, static_cast<long>(session::sites().size()) + 1), 0);
    EXPECT_EQ(terminal.output().find("ERROR"), std::string::npos);
    EXPECT_TRUE(session::terminal_given_back(terminal));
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
    bool block = terminal.output().find(on_terminal(session::out_of_memory("275 memfile"))) != std::string::npos;
    bool node = terminal.output().find(on_terminal(session::out_of_memory("88 dllist"))) != std::string::npos;
    EXPECT_TRUE(block || node) << "loading must fail when it opens a block or its node";
    EXPECT_TRUE(session::terminal_given_back(terminal));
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
        if (status == 0) {
            EXPECT_EQ(steps, session::steps.size());
            ++enough_in_a_row;
        } else {
            enough_in_a_row = 0;
            ++failed;
            EXPECT_EQ(status, 7);
            bool named = output.find("  ERROR\tNot enough memory") != std::string::npos ||
                         output.find("  ERROR\tOpening <") != std::string::npos;
            EXPECT_TRUE(named) << output;
        }
        EXPECT_TRUE(session::terminal_given_back(terminal));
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
        EXPECT_TRUE(session::terminal_given_back(terminal));
    }
}

} // namespace
