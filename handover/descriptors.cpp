/*
 * Duplicates a low descriptor upward, then closes the original.
 */
#include "descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace handover {

int above_standard_streams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO) {
        return fd;
    }
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // close can overwrite errno, which the caller reads when moved is -1.
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

} // namespace handover
