// Faults met during a whole session on the headless console: every
// allocation failing in turn, a readme larger than the memory the process
// may use or than its memory file can count, a file that shrinks while the
// viewer loads it, a readme that is no file at all, and standard output or
// error closed or full. Every run must end with its status, its message
// and nothing else, and with the screen given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "bios_keys.h"
#include "failing_new.h"
#include "file_kinds.h"
#include "launcher_run.h"
#include "launcher_screens.h"
#include "session_fixture.h"
#include "us_keyboard.h"

namespace {

namespace fs = std::filesystem;

const std::uint16_t R = us_key_code('R'), E = us_key_code('e'), I = us_key_code('i');
const std::vector<std::uint16_t> session_keys = session::headless_keys();
using session::BLOCK;
using session::out_of_memory;

// A run in a scratch directory that holds the two files and no drive
// table; more runs in the child after the files are made.
LauncherRun run_session(const std::vector<std::uint16_t>& codes, const std::function<void()>& more = {})
{
    std::vector<HeadlessConsole::Input> script;
    for (std::uint16_t code : codes) {
        script.push_back(HeadlessConsole::key(code));
    }
    session::Directory directory;
    return run_launcher(80, 25, script, [&more, &directory] {
        fs::current_path(directory.path);
        setenv("WINEPREFIX", directory.path.c_str(), 1);
        if (more) {
            more();
        }
    });
}

TEST(AllocationFailure, EveryAllocationOfASessionInTurn)
{
    const std::vector<std::string> sites = session::sites();
    LauncherRun whole = run_session(session_keys, [] {
        reset_nothrow_allocations();
        std::atexit([] { std::fprintf(stderr, "%ld", nothrow_allocations()); });
    });
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(whole.err, std::to_string(sites.size())) << "the session does not allocate as expected";
    ASSERT_TRUE(screen_given_back(whole));

    static long failing;
    for (failing = 1; failing <= static_cast<long>(sites.size()); ++failing) {
        SCOPED_TRACE(testing::Message() << "allocation " << failing << " at " << sites[failing - 1]);
        LauncherRun run = run_session(session_keys, [] { fail_allocation(failing); });
        ASSERT_EQ(run.status, 7);
        ASSERT_EQ(run.out, title_line);
        ASSERT_EQ(run.err, out_of_memory(sites[failing - 1]));
        // The first two build the main window: the screen was never taken.
        if (failing <= 2) {
            ASSERT_TRUE(run.shots.empty());
        } else {
            ASSERT_TRUE(screen_given_back(run));
        }
    }
}

// The platform allocates with the throwing forms of new (its containers):
// each that fails is a failure of the DOS service that made it. During the
// install record check that is a record that cannot be read, and the menu
// comes; later, the viewer's file cannot be opened or its size taken.
TEST(AllocationFailure, EveryThrowingAllocationOfASessionInTurn)
{
    static long before_main_window;
    LauncherRun whole = run_session(session_keys, [] {
        reset_throwing_allocations();
        before_allocation(1, [] { before_main_window = throwing_allocations(); });
        std::atexit([] { std::fprintf(stderr, "%ld %ld", before_main_window, throwing_allocations()); });
    });
    ASSERT_EQ(whole.status, 0);
    long in_record_check = 0, count = 0;
    ASSERT_EQ(std::sscanf(whole.err.c_str(), "%ld %ld", &in_record_check, &count), 2) << whole.err;
    ASSERT_GT(in_record_check, 0);
    ASSERT_GT(count, in_record_check);

    static long failing;
    for (failing = 1; failing <= count; ++failing) {
        SCOPED_TRACE(testing::Message() << "throwing allocation " << failing << " of " << count);
        LauncherRun run = run_session(session_keys, [] { fail_throwing_allocation(failing); });
        if (failing <= in_record_check) {
            ASSERT_EQ(run.status, 0) << run.err;
            ASSERT_EQ(run.out, title_line);
            ASSERT_EQ(run.err, "");
        } else {
            ASSERT_EQ(run.status, 7);
            ASSERT_EQ(run.out, title_line);
            ASSERT_TRUE(std::any_of(session::throwing_failures.begin(), session::throwing_failures.end(),
                                    [&](const std::string& failure) { return run.err == error_line(failure); }))
                << run.err;
        }
        ASSERT_TRUE(screen_given_back(run));
    }
}

TEST(AllocationFailure, AReadmeLargerThanTheProcessMayUse)
{
    if (session::address_sanitizer()) {
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so RLIMIT_AS cannot be set";
    }
    // A gibibyte of zeros, sparse on disk, against 64 MiB more address
    // space than the process holds when the menu starts.
    LauncherRun run = run_session({R}, [] {
        if (truncate("readme.txt", 1L << 30) != 0) {
            std::abort();
        }
        std::ifstream statm("/proc/self/statm");
        long pages = 0;
        statm >> pages;
        rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64 << 20);
        rlimit cap{limit, limit};
        if (setrlimit(RLIMIT_AS, &cap) != 0) {
            std::abort();
        }
    });
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.out, title_line);
    // Loading fails when it opens a block, or the node that holds one.
    EXPECT_TRUE(run.err == out_of_memory("275 memfile") || run.err == out_of_memory("88 dllist")) << run.err;
    EXPECT_TRUE(screen_given_back(run));
}

// Four gibibytes and ten bytes, sparse on disk: more than the memory file
// counts in 32 bits, so it fails as memory would, and quickly; never a
// cut file of 10 bytes.
TEST(AllocationFailure, AReadmeLargerThanTheMemoryFileCounts)
{
    LauncherRun run = run_session({R, KEY_ESC, E}, [] {
        if (truncate("readme.txt", (4LL << 30) + 10) != 0) {
            std::abort();
        }
    });
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.out, title_line);
    EXPECT_EQ(run.err, out_of_memory("275 memfile"));
    EXPECT_TRUE(screen_given_back(run));
}

// DOS opens regular files only; a readme that is anything else fails at
// the open, at once, however long its open or its reads would wait.
TEST(FileKinds, AReadmeThatIsNoFileFailsAtTheOpen)
{
    for (const FileKind& kind : file_kinds()) {
        SCOPED_TRACE(kind.what);
        static const FileKind* making;
        making = &kind;
        LauncherRun run = run_session({R, KEY_ESC, E}, [] {
            make_file_kind(*making, "readme.txt");
            alarm(10);  // a wait without end fails the case instead of the whole suite
        });
        EXPECT_EQ(run.status, 7);
        EXPECT_EQ(run.out, title_line);
        EXPECT_EQ(run.err, "\n  ERROR\tOpening <README.TXT>!\n");
        EXPECT_TRUE(screen_given_back(run));
    }
}

// The readme changes size at an exact point of loading: just before a
// given allocation of the session.
struct Change {
    const char* what;
    std::string site;  // the allocation before which the file changes
    int occurrence;    // which allocation at that site, from 1
    long new_size;
};

std::string shrinking(const Change& change)
{
    static long new_size;
    new_size = change.new_size;
    long nth = session::nth_allocation(change.site, change.occurrence);
    LauncherRun run = run_session(session_keys, [nth] {
        before_allocation(nth, [] {
            if (truncate("readme.txt", new_size) != 0) {
                std::abort();
            }
        });
    });
    std::string outcome = std::to_string(run.status) + " " + run.out + run.err;
    if (!screen_given_back(run)) {
        outcome += " (screen not given back)";
    }
    return outcome;
}

TEST(ChangingFiles, AFileThatShrinksWhileTheViewerLoadsIt)
{
    const std::string failed = "7 " + title_line + "\n  ERROR\tReading <README.TXT>!\n";
    const long size = static_cast<long>(session::readme.size());
    // The transfer buffer is allocated after the file's size was taken and
    // before the first read; a new block, between two reads.
    const Change changes[] = {
        {"emptied before the first read", "79 memfile", 1, 0},
        {"cut to one block before the first read", "79 memfile", 1, BLOCK},
        {"one byte short before the first read", "79 memfile", 1, size - 1},
        {"cut inside the second block after the first read", "275 memfile", 1, BLOCK + 100},
        {"emptied between the second and the last read", "275 memfile", 2, 0},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        EXPECT_EQ(shrinking(change), failed);
    }
}

TEST(ChangingFiles, AFileThatGrowsWhileLoadingShowsWhatItHeldAtFirst)
{
    const Change grows = {"grown before the first read", "79 memfile", 1, static_cast<long>(session::readme.size()) + 5000};
    EXPECT_EQ(shrinking(grows), "0 " + title_line);
}

// Standard output or error closed, or a device that takes nothing: every
// end still has its status and gives the screen back.
TEST(Streams, ClosedOrFullOutputChangesNoStatus)
{
    struct Stream {
        const char* what;
        int fd;
        bool full;
    } streams[] = {{"standard output closed", 1, false}, {"standard output full", 1, true},
                   {"standard error closed", 2, false}, {"standard error full", 2, true}};
    struct Ending {
        const char* what;
        std::vector<std::uint16_t> keys;
        bool remove_readme;
        int status;
    } endings[] = {{"E", {R, KEY_ESC, E}, false, 0}, {"I", {I}, false, 1}, {"a missing readme", {R}, true, 7}};
    for (const Stream& stream : streams) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(testing::Message() << stream.what << ", " << ending.what);
            LauncherRun run = run_session(ending.keys, [&] {
                if (ending.remove_readme) {
                    fs::remove("readme.txt");
                }
                int target = stream.full ? open("/dev/full", O_WRONLY) : -1;
                if (target >= 0) {
                    dup2(target, stream.fd);
                    close(target);
                } else {
                    close(stream.fd);
                }
            });
            EXPECT_EQ(run.status, ending.status);
            EXPECT_EQ(stream.fd == 1 ? run.out : run.err, "");
            EXPECT_TRUE(screen_given_back(run));
        }
    }
}

} // namespace
