/*
 * Points standard output and error at another descriptor for the object's lifetime, then puts them
 * back.
 */
#include "child_output.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "descriptors.h"

namespace play {

ChildOutput::ChildOutput(int fd)
{
    // Text still buffered must go to the old descriptors; flushed later, it would land in the new
    // one.
    std::fflush(stdout);
    std::fflush(stderr);
    // The minimum of 3 keeps the copies off the standard descriptors.
    saved_output_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    saved_error_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
}

ChildOutput::~ChildOutput()
{
    for (auto [saved, target] : {std::pair{saved_output_, STDOUT_FILENO}, std::pair{saved_error_, STDERR_FILENO}}) {
        if (saved >= 0) {
            dup2(saved, target);
            close(saved);
        } else {
            close(target);  // it was closed before
        }
    }
}

int ChildOutput::discarded()
{
    static int fd = handover::above_standard_streams(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    return fd;
}

} // namespace play
