// A DOSBox plan carried out, without DOSBox: the run's files written into
// a private directory that a full disk cuts short.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child.h"
#include "dosbox_run.h"
#include "private_mount.h"
#include "scratch_directory.h"

namespace {

using namespace play;

// Fills the file system that holds directory to its last page.
void fill_but_a_page(const std::string& directory)
{
    std::string fill = directory + "/fill";
    int fd = open(fill.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    off_t size = 0;
    for (ssize_t written; (written = write(fd, block.data(), block.size())) > 0;) {
        size += written;
    }
    if (ftruncate(fd, size - 4096) != 0) {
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
        fill_but_a_page(tmp);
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

} // namespace
