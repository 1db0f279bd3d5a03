/*
 * Judges a file by its open descriptor before a byte is read; the whole-file reader builds on that
 * and closes the descriptor on each way out, while other callers of the opener must close it
 * themselves.
 */
#include "regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace play {

Result<int> open_regular_file(const std::string& path)
{
    // Opened without waiting, then looked at: a FIFO would block the open.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Failure{FAILED, Message("cannot read ", path, ": ", cause(errno))};
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return Failure{FAILED, Message(path, " is not a regular file")};
    }
    return fd;
}

Result<std::string> read_regular_file(const std::string& path, std::size_t limit)
{
    Result<int> fd = open_regular_file(path);
    if (!fd) {
        return fd.failure();
    }
    std::string text;
    char block[4096];
    ssize_t count;
    // Reading goes on while the text is no longer than limit, so that an excess shows: with limit
    // 4096, a file of 4097 bytes gives 4096, then 1, and is refused below. An interrupted read
    // appends nothing and is tried again.
    while (text.size() <= limit && (count = read(*fd, block, sizeof block)) != 0) {
        if (count < 0 && errno != EINTR) {
            int error = errno;
            close(*fd);
            return Failure{FAILED, Message("cannot read ", path, ": ", cause(error))};
        }
        text.append(block, static_cast<std::size_t>(count > 0 ? count : 0));
    }
    close(*fd);
    if (text.size() > limit) {
        return Failure{FAILED, Message(path, " is larger than ", limit, " bytes")};
    }
    return text;
}

} // namespace play
