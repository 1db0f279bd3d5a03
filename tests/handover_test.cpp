#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "dos_state.h"
#include "drive_table.h"
#include "ending_signals.h"
#include "host_files.h"
#include "whole_file.h"

namespace {

using namespace handover;

TEST(HandOverState, WhatIsWrittenIsReadBack)
{
    // The drives stand out of alphabetical order and must come back in this order. A TAB is
    // accepted in the host directory, though a name on a drive may not hold one.
    DosState state{"/srv/a b\tc/Brumvel",
                   {{'D', {"Brumvel"}}, {'C', {}}, {'Z', {"A B", "x.y", "caf\xC3\xA9", "~\x7F"}}}};
    std::string text = compose_state(state);
    EXPECT_EQ(text, "/srv/a b\tc/Brumvel\nD:\\Brumvel\nC:\\\nZ:\\A B\\x.y\\caf\xC3\xA9\\~\x7F\n");
    DosState read;
    ASSERT_TRUE(parse_state(text, read));
    EXPECT_EQ(read.host_directory, state.host_directory);
    EXPECT_EQ(read.drives, state.drives);

    DosState none{"/", {}};
    // read still holds the three drives of the first parse, so the empty list below also shows
    // that parsing replaces what was there.
    ASSERT_TRUE(parse_state(compose_state(none), read));
    EXPECT_EQ(read.host_directory, "/");
    EXPECT_TRUE(read.drives.empty());
}

// A state the file cannot hold is not written at all: a later reader
// would take another directory from it.
TEST(HandOverState, WhatTheFileCannotHoldIsNotWritten)
{
    struct Case {
        const char* what;
        DosState state;
    } cases[] = {
        {"no host directory", {"", {}}},
        {"a relative host directory", {"srv/game", {}}},
        {"a line end in the host directory", {"/srv/line\nend", {{'C', {}}}}},
        {"a lower-case drive letter", {"/srv", {{'c', {}}}}},
        {"no drive letter", {"/srv", {{0, {}}}}},
        {"a drive given twice", {"/srv", {{'C', {}}, {'C', {"A"}}}}},
        {"an empty name", {"/srv", {{'C', {""}}}}},
        {"a dot", {"/srv", {{'C', {"."}}}}},
        {"two dots", {"/srv", {{'C', {"A", ".."}}}}},
        {"a backslash in a name", {"/srv", {{'C', {"A\\B"}}}}},
        {"a slash in a name", {"/srv", {{'C', {"A/B"}}}}},
        {"a TAB in a name", {"/srv", {{'C', {"ST\tART"}}}}},
        {"an ESC in a name", {"/srv", {{'C', {"ST\033ART"}}}}},
        {"a 0x01 in a name", {"/srv", {{'C', {"ST\001ART"}}}}},
        {"a line end in a name", {"/srv", {{'C', {"ST\nART"}}}}},
    };
    // The empty string stands for refusal. It is also the first of the malformed texts below, so
    // parse_state cannot take a refusal for a state.
    for (const Case& c : cases) {
        EXPECT_EQ(compose_state(c.state), "") << c.what;
    }
}

TEST(HandOverState, MalformedTextIsNoState)
{
    const char* malformed[] = {
        "",
        "\n",
        "relative\nC:\\\n",
        "/host",                 // cut short
        "/host\nC:\\GAMES",      // cut short
        "/host\nc:\\GAMES\n",    // the writer's letters are upper case
        "/host\nC:\n",
        "/host\nC:GAMES\n",
        "/host\nC:/GAMES\n",
        "/host\nC:\\A\\\\B\n",
        "/host\nC:\\A\\.\\B\n",
        "/host\nC:\\..\\..\n",
        "/host\nC:\\ST\tART\n",
        "/host\nC:\\ST\033ART\n",
        "/host\nC:\\ST\rART\n",
        "/host\nC:\\A\nC:\\B\n",  // a drive twice
        "/host\n1:\\A\n",
        "/host\n\xE9:\\A\n",
        "/host\nGAMES\n",
    };
    for (const char* text : malformed) {
        // A failed parse must leave its output alone even after a good host line: with C: given
        // twice the fault shows only on the third line, and /host must not have reached the
        // caller.
        DosState read{"/untouched", {}};
        EXPECT_FALSE(parse_state(text, read)) << text;
        EXPECT_EQ(read.host_directory, "/untouched") << text;
    }
    // What the writer never makes but does no harm: empty lines, and a
    // backslash after the last name.
    DosState read;
    // The backslash after A B adds no empty third name, whereas the doubled one inside a path
    // above is refused.
    ASSERT_TRUE(parse_state("/host\n\n\nC:\\GAMES\\A B\\\n\nD:\\\n\n", read));
    EXPECT_EQ(read.host_directory, "/host");
    EXPECT_EQ(read.drives, (std::vector<DosPlace>{{'C', {"GAMES", "A B"}}, {'D', {}}}));
}

TEST(HandOverDrives, HostDirectoriesOnTheDeepestDrive)
{
    // /r/c/d/x lies below all three roots and goes to D:, the longest. /r/cd merely begins with
    // the letters of /r/c, so only Y: holds it, with the names r and cd.
    std::vector<Drive> drives = {{'C', "/r/c"}, {'D', "/r/c/d"}, {'Y', "/"}};
    struct Case {
        std::string directory;
        DosPlace place;
    } cases[] = {
        {"/r/c", {'C', {}}},
        {"/r/c/GAMES/Brumvel", {'C', {"GAMES", "Brumvel"}}},
        {"/r/c/d/x", {'D', {"x"}}},
        {"/r/cd", {'Y', {"r", "cd"}}},
        {"/", {'Y', {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(place_on_drives(drives, c.directory), c.place) << c.directory;
    }
    EXPECT_EQ(place_on_drives({{'C', "/r/c"}}, "/r/cd"), DosPlace{});
    EXPECT_EQ(place_on_drives({}, "/r/c"), DosPlace{});
}

TEST(HandOverDrives, APrefixIsMadeAbsoluteAgainstTheDirectory)
{
    struct Case {
        std::string prefix, here, absolute;
    } cases[] = {
        {"", "/here", ""},           {"/p", "/here", "/p"}, {"/p", "", "/p"},
        {"p", "/here", "/here/p"},   {"../p", "/a/b", "/a/b/../p"},
        {"p", "/", "/p"},            {"p", "", ""},  // no directory to take it from
    };
    for (const Case& c : cases) {
        EXPECT_EQ(absolute_prefix(c.prefix, c.here), c.absolute) << c.prefix << " in " << c.here;
    }
}

enum class Ended { by_the_signal, otherwise };

// How a child that does body ends.
template <typename Body>
Ended ending_of(int signal, Body body)
{
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // Reached only if body returns. _exit keeps the child from going on with the remaining
        // tests and from flushing output buffers copied from the parent.
        _exit(0);
    }
    int status = 0;
    // WUNTRACED makes the wait return for a child that stops; without it SIGSTOP would hang the
    // test here.
    waitpid(pid, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return Ended::otherwise;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal ? Ended::by_the_signal : Ended::otherwise;
}

// A forked child inherits the signal mask. A signal blocked there would stay pending after raise,
// and the child would reach _exit(0) as if the signal did nothing.
void let_through(int signal)
{
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// The list is the kernel's: every signal that ends a process by default is
// on it, and none that stops it, or is ignored, or continues it.
TEST(HandOverSignals, TheEndingSignalsAreThoseThatEndByDefault)
{
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        // SIGKILL would end the child while ends_process says no, so the comparison below cannot
        // hold for it; it is checked by itself at the end.
        if (signal == SIGKILL || (signal > SIGSYS && signal < SIGRTMIN)) {
            continue;  // never caught; the C library's own
        }
        Ended ended = ending_of(signal, [signal] {
            std::signal(signal, SIG_DFL);
            let_through(signal);
            raise(signal);
        });
        EXPECT_EQ(ends_process(signal), ended == Ended::by_the_signal) << signal << " " << strsignal(signal);
    }
    EXPECT_FALSE(ends_process(0));
    EXPECT_FALSE(ends_process(SIGKILL));
}

void end_from_handler(int signal) { end_by_signal(signal); }

// Caught or held back, each ends the process all the same, and so from
// inside its own handler, where the signal is held.
TEST(HandOverSignals, EndingBySignalAsIfNeverCaught)
{
    sigset_t ending = ending_signals();
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (sigismember(&ending, signal) != 1) {
            continue;
        }
        // Ignored and blocked at once: end_by_signal must undo both, or the signal is lost, the
        // child exits with 0 and the trial counts as otherwise.
        EXPECT_EQ(ending_of(signal, [signal] {
                      std::signal(signal, SIG_IGN);
                      sigset_t held;
                      sigemptyset(&held);
                      sigaddset(&held, signal);
                      sigprocmask(SIG_BLOCK, &held, nullptr);
                      end_by_signal(signal);
                  }),
                  Ended::by_the_signal)
            << signal;
        // raise returns only after the handler has run, so a handler that came back would also
        // lead to exit 0.
        EXPECT_EQ(ending_of(signal, [signal] {
                      std::signal(signal, end_from_handler);
                      let_through(signal);
                      raise(signal);
                  }),
                  Ended::by_the_signal)
            << signal;
    }
}

} // namespace

namespace {

namespace fs = std::filesystem;

class HandOverWholeFile : public InTempDirectory {};

// Written whole, over what was there; when it cannot be, the cause is the
// failing call's own and the file is as it was, with nothing beside it.
TEST_F(HandOverWholeFile, WrittenWholeOrNotAtAll)
{
    EXPECT_EQ(handover::write_whole_file(path("state"), "first\n"), 0);
    EXPECT_EQ(handover::write_whole_file(path("state"), "second\n"), 0);
    EXPECT_EQ(read_host_file(path("state")), "second\n");
    EXPECT_EQ(fs::status(path("state")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(handover::write_whole_file(path("missing/state"), "x"), ENOENT);
    fs::create_directories(path("taken/inside"));
    EXPECT_EQ(handover::write_whole_file(path("taken"), "x"), EISDIR);
    if (geteuid() != 0) {  // root writes anywhere
        fs::create_directory(path("read-only"));
        fs::permissions(path("read-only"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(handover::write_whole_file(path("read-only/state"), "x"), EACCES);
    }
    std::vector<std::string> names, expected = {"state", "taken"};
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename());
    }
    if (geteuid() != 0) {
        expected.push_back("read-only");
    }
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << "a temporary file was left";
}

// A writer that SIGKILL ended leaves its temporary file behind. The next
// write removes those of the file's exact temporary name that were last
// written a minute or more before its own; nothing else, and nothing that
// a writer may still hold.
TEST_F(HandOverWholeFile, AWriteRemovesTheTemporaryFilesThatKilledWritersLeft)
{
    auto aged = [&](const std::string& name, int seconds) {
        timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    };
    struct Case {
        std::string name;
        int seconds;  // since it was last written
        bool removed;
    } cases[] = {
        {"dos-state.aB3xY9", 61, true},
        {"dos-state.Q0Q0Q0", 3600 * 24 * 400, true},
        {"dos-state.aB3xY8", 20, false},  // a writer may still hold it
        {"dos-state.aB3xY", 3600, false},
        {"dos-state.aB3xY9z", 3600, false},
        {"dos-state.aB-xY9", 3600, false},
        {"DOS-STATE.AB3XY9", 3600, false},
        {"dos-stateXaB3xY9", 3600, false},
        {"brumvel.dir.aB3xY9", 3600, false},
    };
    for (const Case& c : cases) {
        write_host_file(path(c.name), "/x\n");
        aged(c.name, c.seconds);
    }
    // Never a directory, nor what a link leads to.
    fs::create_directory(path("dos-state.Dir000"));
    aged("dos-state.Dir000", 3600);
    write_host_file(path("target"), "/x\n");
    aged("target", 3600);
    fs::create_symlink(path("target"), path("dos-state.Link00"));
    aged("dos-state.Link00", 3600);

    ASSERT_EQ(handover::write_whole_file(path("dos-state"), "/y\n"), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(path(c.name)), !c.removed) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(path("dos-state.Dir000")));
    EXPECT_TRUE(fs::is_symlink(path("dos-state.Link00")));
    EXPECT_TRUE(fs::exists(path("target")));
}

} // namespace
