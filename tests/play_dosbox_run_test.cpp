// A DOSBox plan carried out, without DOSBox: the run's files written into
// a private directory that a full disk cuts short.
#include <cerrno>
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

// A configuration of three pages, on a disk with one left: the first write
// is cut short, and the message gives the cause of the one that failed.
TEST(PlayDosboxRun, AFileCutShortByAFullDiskGivesItsOwnCause)
{
    ScratchDirectory scratch("dosbox-run");
    const std::string tmp = scratch.path();
    ChildResult child = run_in_child([&] {
        if (!private_tmpfs(tmp, "size=64k")) {
            child_report("no namespace");
            _exit(0);
        }
        fill_but(tmp);
        setenv("TMPDIR", tmp.c_str(), 1);
        DosboxPlan plan{"the game", {}, {'C', {}}, "GAME.COM", true, "",
                        {{"dosbox", "comment", std::string(3 * 4096, 'x'), "a:1"}}};
        errno = ENOENT;  // as an earlier call may leave it
        Result<DosboxEnd> end = run_dosbox("/nonexistent/dosbox", plan, nullptr);
        child_report(end ? "written" : end.failure().message.text());
        _exit(0);
    });
    if (child.report == "no namespace") {
        GTEST_SKIP() << "no mount namespace can be made here for a small file system";
    }
    EXPECT_TRUE(child.report.starts_with("cannot write " + tmp + "/brumvel-play-")) << child.report;
    EXPECT_TRUE(child.report.ends_with("/dosbox.conf: No space left on device")) << child.report;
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
    ChildResult child = run_in_child([&] {
        if (!private_tmpfs(tmp, "size=64k")) {
            child_report("no namespace");
            _exit(0);
        }
        setenv("TMPDIR", tmp.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", tmp.c_str(), 1);
        // Room for the run's three files, and none for the record.
        fill_but(tmp, 3);
        DosboxLog log;
        if (!log.open_at(scratch.path() + ".log")) {
            child_report("no log");
            _exit(0);
        }
        DosboxPlan plan{"the game", {{'C', TEST_DISTRIBUTION}}, {'C', {}}, "EXITWITH.COM 2", false, "", {}};
        Result<DosboxEnd> end = run_dosbox(dosbox, plan, &log);
        child_report(!end ? end.failure().message.text()
                          : end->command == DosboxEnd::Command::unknown ? end->unknown_because.text()
                                                                        : "known: " + std::to_string(end->errorlevel));
        _exit(0);
    });
    if (child.report == "no namespace") {
        GTEST_SKIP() << "no mount namespace can be made here for a small file system";
    }
    EXPECT_TRUE(child.report.starts_with("its record could not be written in " + tmp + "/brumvel-play-"))
        << child.report;
    EXPECT_TRUE(child.report.ends_with("/run: No space left on device")) << child.report;
}

} // namespace
