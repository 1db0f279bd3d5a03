// Signals at random moments of the session on the real program in a
// pseudo-terminal, over many seeded runs: SIGINT is Ctrl-Break and ends the
// run quietly; SIGTERM and SIGHUP end it as they would any program; after
// SIGWINCH, and after SIGTSTP with SIGCONT, the session goes on to its end.
// The terminal is given back every time. And SIGTERM and SIGHUP at random
// moments of runs that end with status 3: no temporary state file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "launcher_screens.h"
#include "pty_session.h"
#include "record_bytes.h"
#include "scratch_directory.h"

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
            terminal.send(session::steps[step].key.bytes);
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
        EXPECT_TRUE(session::terminal_given_back(terminal, title_line));
    }
}

// One run of the real program on a record that hands over drive D:,
// without a terminal; signal, if any, is sent after delay. Returns the
// exit status, or 128 + the signal that ended it.
int hand_over(const std::filesystem::path& prefix, int signal, std::chrono::microseconds delay)
{
    pid_t child = fork();
    if (child == 0) {
        int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        dup2(nothing, 2);
        setenv("WINEPREFIX", prefix.c_str(), 1);
        if (chdir((prefix / "drive_c").c_str()) != 0) {
            _exit(126);
        }
        execl(BRUMVEL_BINARY, BRUMVEL_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (signal != 0) {
        std::this_thread::sleep_for(delay);
        kill(child, signal);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Signals, NoTemporaryStateFileOutlivesAHandOver)
{
    ScratchDirectory scratch("hand-over");
    const std::filesystem::path prefix = scratch.path();
    std::filesystem::create_directories(prefix / "dosdevices" / "d:" / "Game");
    std::filesystem::create_directories(prefix / "drive_c");
    std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    write_install_record(prefix / "drive_c", install_record("D:\\Game"));
    // The state is the one before the hand-over or the one after, never
    // half of either.
    const std::string before = (prefix / "drive_c").string() + "\nC:\\\nD:\\Game\n";
    const std::string after = (prefix / "dosdevices" / "d:" / "Game").string() + "\nD:\\Game\n";

    // The moments span a whole run, as long as it takes here: the fastest
    // of a few, since a busy machine only makes the later runs slower.
    std::chrono::microseconds whole = std::chrono::seconds(1);
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(hand_over(prefix, 0, {}), 3);
        auto took = std::chrono::steady_clock::now() - start;
        whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(took));
    }

    constexpr int RUNS = 300;
    constexpr unsigned HAND_OVER_SEED = 12;
    std::mt19937 random(HAND_OVER_SEED);
    int ended_by_signal = 0;
    for (int run = 0; run < RUNS; ++run) {
        int signal = run % 2 == 0 ? SIGTERM : SIGHUP;
        std::chrono::microseconds delay(std::uniform_int_distribution<long>(0, whole.count() * 5 / 4)(random));
        SCOPED_TRACE(testing::Message() << "run " << run << " of seed " << HAND_OVER_SEED << ": " << strsignal(signal)
                                        << " after " << delay.count() << " us");
        std::filesystem::remove(prefix / "dos-state");
        int status = hand_over(prefix, signal, delay);
        ASSERT_TRUE(status == 3 || status == 128 + signal) << status;
        ended_by_signal += status != 3;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(prefix)) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        ASSERT_TRUE(left == std::vector<std::string>({"dosdevices", "drive_c"}) ||
                    left == std::vector<std::string>({"dos-state", "dosdevices", "drive_c"}))
            << testing::PrintToString(left);
        std::ifstream in(prefix / "dos-state", std::ios::binary);
        std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(state.empty() || state == before || state == after) << state;
        EXPECT_TRUE(status == 128 + signal || state == after) << "status 3 only with the state written";
    }
    EXPECT_GT(ended_by_signal, RUNS / 10) << "the signals must come while the runs are under way";
}

} // namespace
