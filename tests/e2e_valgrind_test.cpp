// The real program under memcheck in a pseudo-terminal, through a whole
// session: no error, nothing of the program's own left allocated at the
// end (what the terminal library keeps is its own: reachable, and its cache
// of formatted capabilities suppressed), and the terminal given back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "launcher_screens.h"
#include "pty_session.h"

namespace {

TEST(Memcheck, AWholeSessionOnTheTerminal)
{
    if (std::string(VALGRIND_BINARY).empty()) {
        GTEST_SKIP() << "memcheck runs only in a g++ build without sanitizers, with valgrind installed";
    }
    session::Directory directory;
    std::string log = (directory.path / "memcheck.log").string();
    PtyTerminal terminal(session::options_in(directory));
    // The program's heap is a library of its own: memcheck is told to put
    // its own heap in that library's place. The library gives free and the
    // C++ delete operators one address, so memcheck cannot tell which of
    // them a block went back through: mismatches are not reported.
    terminal.start({VALGRIND_BINARY, "--soname-synonyms=somalloc=libmimalloc.so*", "--show-mismatched-frees=no",
                    "--error-exitcode=99", "--leak-check=full",
                    "--errors-for-leak-kinds=definite,indirect,possible", "--suppressions=" VALGRIND_SUPPRESSIONS,
                    "--log-file=" + log, BRUMVEL_BINARY});
    // Memcheck makes everything many times slower.
    EXPECT_EQ(session::type_steps(terminal, 0, session::steps.size(), std::chrono::seconds(60)), session::steps.size());
    EXPECT_EQ(terminal.wait_exit(std::chrono::seconds(60)), 0);
    EXPECT_TRUE(session::terminal_given_back(terminal, title_line));
    std::ifstream in(log);
    std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line : {"ERROR SUMMARY: 0 errors", "definitely lost: 0 bytes", "indirectly lost: 0 bytes",
                             "possibly lost: 0 bytes"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << " is not in\n" << report;
    }
}

} // namespace
