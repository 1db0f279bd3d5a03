// The real program's heap: through a whole session, every allocation
// function of the C library's that the dynamic linker binds goes to the
// heap library, none to the C library's own heap; the C++ operators, where
// any are bound, to the program's own, which keep the language's rules.
// And what the viewer took for a large file goes back when it closes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

#include "pty_session.h"

namespace {

TEST(Heap, EveryAllocationFunctionOfASessionIsTheHeaps)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    session::Directory directory;
    PtyTerminal::Options options = session::options_in(directory);
    // The linker reports each symbol it binds, to a file named after the
    // process.
    std::filesystem::path log = directory.path / "bindings";
    options.environment.insert(options.environment.end(), {"LD_DEBUG=bindings", "LD_DEBUG_OUTPUT=" + log.string()});
    PtyTerminal terminal(options);
    terminal.start({BRUMVEL_BINARY});
    ASSERT_EQ(session::type_steps(terminal, 0), session::steps.size());
    ASSERT_EQ(terminal.wait_exit(), 0);

    const std::regex binding(R"(binding file (\S+) \[\d+\] to (\S+) \[\d+\]: normal symbol `()"
                             R"(malloc|calloc|realloc|reallocarray|free|posix_memalign|aligned_alloc|memalign|)"
                             R"(valloc|pvalloc|malloc_usable_size|_Zn[wa]m\w*|_Zd[la]Pv\w*)')");
    const std::string program = std::filesystem::canonical(BRUMVEL_BINARY).string();
    std::map<std::string, int> bound;  // symbol: bindings to the heap library
    int reports = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path)) {
        if (entry.path().filename().string().rfind("bindings.", 0) != 0) {
            continue;
        }
        ++reports;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (!std::regex_search(line, match, binding)) {
                continue;
            }
            std::string to = std::filesystem::canonical(match[2].str()).string();
            if (match[3].str().starts_with("_Z")) {
                EXPECT_EQ(to, program) << match[1] << " has " << match[3] << " from " << to;
            } else {
                EXPECT_NE(to.find("libmimalloc"), std::string::npos) << match[1] << " has " << match[3] << " from " << to;
                ++bound[match[3]];
            }
        }
    }
    ASSERT_GT(reports, 0) << "the linker wrote no report";
    for (const char* symbol : {"malloc", "free", "calloc", "realloc"}) {
        EXPECT_GT(bound[symbol], 0) << "the C library's calls of " << symbol << " were never bound";
    }
}

// The process's resident memory.
std::size_t resident(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t size = 0;
    std::size_t pages = 0;
    statm >> size >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The viewer's lines, blocks and nodes of an 8 MiB file go back to the
// system once Esc closed it (on a thread of the heap's, which the test
// waits for): the process is as large as it was at the menu.
TEST(Heap, TheViewersFileGoesBackWhenItCloses)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    constexpr std::size_t MIB = std::size_t{1} << 20;
    session::Directory directory;
    std::ofstream(directory.path / "readme.txt", std::ios::binary) << session::numbered_lines(131072, 64);
    PtyTerminal terminal(session::options_in(directory));
    terminal.start({BRUMVEL_BINARY});
    ASSERT_TRUE(session::wait_for_screen(terminal, session::steps[0], PtyTerminal::WAIT));
    std::size_t at_menu = resident(terminal.pid());
    terminal.send("R");
    ASSERT_TRUE(terminal.wait_for_text(1, "line 0."));
    EXPECT_GT(resident(terminal.pid()), at_menu + 16 * MIB);
    terminal.send("\x1b");
    ASSERT_TRUE(session::wait_for_screen(terminal, session::steps[0], PtyTerminal::WAIT));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (resident(terminal.pid()) >= at_menu + MIB && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(resident(terminal.pid()), at_menu + MIB);
    terminal.send("E");
    EXPECT_EQ(terminal.wait_exit(), 0);
}

} // namespace
