// Signals at random moments of the session on the real program in a
// pseudo-terminal, over many seeded runs: SIGINT is Ctrl-Break and ends the
// run quietly; SIGTERM and SIGHUP end it as they would any program; after
// SIGWINCH, and after SIGTSTP with SIGCONT, the session goes on to its end.
// The terminal is given back every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "pty_session.h"

namespace {

struct Kind {
    const char* name;
    std::vector<int> signals;  // sent in this order, a moment apart
    int status;
    bool goes_on;
};

const Kind kinds[] = {
    {"SIGINT", {SIGINT}, 0, false},
    {"SIGTERM", {SIGTERM}, 128 + SIGTERM, false},
    {"SIGHUP", {SIGHUP}, 128 + SIGHUP, false},
    {"SIGWINCH", {SIGWINCH}, 0, true},
    {"SIGTSTP then SIGCONT", {SIGTSTP, SIGCONT}, 0, true},
};

constexpr int RUNS_PER_KIND = 30;
constexpr unsigned SEED = 8;

TEST(Signals, AtRandomMomentsOfASession)
{
    std::mt19937 random(SEED);
    const std::size_t last_step = session::steps.size() - 1;  // E, which ends the run itself
    for (int run = 0; run < RUNS_PER_KIND * static_cast<int>(std::size(kinds)); ++run) {
        const Kind& kind = kinds[run % std::size(kinds)];
        // The moment: after the keys of one step (0: the menu waiting, no
        // key yet), and a few milliseconds more, so that the signal comes
        // while the program draws, loads a file or waits.
        std::size_t step = std::uniform_int_distribution<std::size_t>(0, last_step - 1)(random);
        int delay_ms = std::uniform_int_distribution<int>(0, 30)(random);
        SCOPED_TRACE(testing::Message() << "run " << run << " of seed " << SEED << ": " << kind.name
                                        << " after step " << step << " and " << delay_ms << " ms");

        session::Directory directory;
        PtyTerminal terminal(session::options_in(directory));
        terminal.start({BRUMVEL_BINARY});
        ASSERT_EQ(session::type_steps(terminal, 0, std::max<std::size_t>(step, 1)), std::max<std::size_t>(step, 1));
        if (step > 0) {
            terminal.send(session::steps[step].keys);
        }
        terminal.wait_for([](const PtyTerminal&) { return false; }, std::chrono::milliseconds(delay_ms));
        for (int signal : kind.signals) {
            if (signal == SIGWINCH && run % 2 == 1) {
                terminal.resize(100, 30);  // a real change of size
            } else {
                terminal.kill(signal);
            }
            terminal.wait_for([](const PtyTerminal&) { return false; }, std::chrono::milliseconds(20));
        }
        if (kind.goes_on) {
            ASSERT_TRUE(session::wait_for_screen(terminal, session::steps[step], PtyTerminal::WAIT))
                << terminal.screen_text();
            EXPECT_EQ(session::type_steps(terminal, step + 1), session::steps.size()) << terminal.screen_text();
        }
        EXPECT_EQ(terminal.wait_exit(), kind.status);
        EXPECT_TRUE(session::terminal_given_back(terminal));
    }
}

} // namespace
