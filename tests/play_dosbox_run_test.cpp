// A DOSBox plan carried out, without DOSBox: the run's files written into
// a private directory that a full disk cuts short.
#include <cerrno>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child.h"
#include "dosbox_run.h"
#include "process.h"
#include "private_mount.h"
#include "scratch_directory.h"

namespace {

using namespace play;

// Fills the file system that holds directory to all but pages of it.
void fill_but(const std::string& directory, off_t pages = 1)
{
    std::string fill = directory + "/fill";
    int fd = open(fill.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    off_t size = 0;
    for (ssize_t written; (written = write(fd, block.data(), block.size())) > 0;) {
        size += written;
    }
    if (ftruncate(fd, size - pages * 4096) != 0) {
        std::abort();
    }
    close(fd);
}

// What body reports, run in a child of the test's own over a file system
// of 64 KiB at directory, which becomes its TMPDIR; nothing where no such
// file system can be made.
std::optional<std::string> on_a_small_disk(const std::string& directory, const std::function<std::string()>& body)
{
    ChildResult child = run_in_child([&] {
        if (!private_tmpfs(directory, "size=64k")) {
            child_report("no namespace");
            _exit(0);
        }
        setenv("TMPDIR", directory.c_str(), 1);
        child_report(body());
        _exit(0);
    });
    return child.report == "no namespace" ? std::nullopt : std::optional<std::string>(child.report);
}

// A configuration of three pages, on a disk with one left: the first write
// is cut short, and the message gives the cause of the one that failed.
TEST(PlayDosboxRun, AFileCutShortByAFullDiskGivesItsOwnCause)
{
    ScratchDirectory scratch("dosbox-run");
    const std::string tmp = scratch.path();
    std::optional<std::string> report = on_a_small_disk(tmp, [&] {
        fill_but(tmp);
        DosboxPlan plan{"the game", {}, {'C', {}}, "GAME.COM", true, "",
                        {{"dosbox", "comment", std::string(3 * 4096, 'x'), "a:1"}}};
        errno = ENOENT;  // as an earlier call may leave it
        Result<DosboxEnd> end = run_dosbox("/nonexistent/dosbox", plan, nullptr);
        return end ? std::string("written") : end.failure().message.text();
    });
    if (!report) {
        GTEST_SKIP() << "no mount namespace can be made here for a small file system";
    }
    EXPECT_TRUE(report->starts_with("cannot write " + tmp + "/brumvel-play-")) << *report;
    EXPECT_TRUE(report->ends_with("/dosbox.conf: No space left on device")) << *report;
}

// A program that ran to its end on a disk that then had no room for its
// record: its end cannot be known, and is no "DOSBox was closed" with 0.
TEST(PlayDosboxRun, AnEndThatCouldNotBeRecordedIsNoEnd)
{
    const std::string dosbox = find_program("dosbox");
    if (dosbox.empty()) {
        GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    }
    ScratchDirectory scratch("dosbox-run");
    const std::string tmp = scratch.path();
    std::optional<std::string> report = on_a_small_disk(tmp, [&]() -> std::string {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", tmp.c_str(), 1);
        // Room for the run's three files, and none for the record.
        fill_but(tmp, 3);
        DosboxLog log;
        if (!log.open_at(scratch.path() + ".log")) {
            return "no log";
        }
        DosboxPlan plan{"the game", {{'C', TEST_DISTRIBUTION}}, {'C', {}}, "EXITWITH.COM 2", false, "", {}};
        Result<DosboxEnd> end = run_dosbox(dosbox, plan, &log);
        return !end ? end.failure().message.text()
               : end->command == DosboxEnd::Command::unknown ? end->unknown_because.text()
                                                             : "known: " + std::to_string(end->errorlevel);
    });
    if (!report) {
        GTEST_SKIP() << "no mount namespace can be made here for a small file system";
    }
    EXPECT_TRUE(report->starts_with("its record could not be written in " + tmp + "/brumvel-play-")) << *report;
    EXPECT_TRUE(report->ends_with("/run: No space left on device")) << *report;
}

} // namespace
