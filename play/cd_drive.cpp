/*
 * Tells by statfs whether a directory lies on a CD, and by the volume descriptor's signature
 * whether a file is an ISO 9660 image.
 */
#include "cd_drive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "text.h"

namespace play {

namespace {

// From linux/magic.h.
constexpr long long ISOFS_SUPER_MAGIC = 0x9660;
constexpr long long UDF_SUPER_MAGIC = 0x15013346;

constexpr off_t VOLUME_DESCRIPTORS = 16 * 2048;

} // namespace

bool is_cd_file_system(long long type) { return type == ISOFS_SUPER_MAGIC || type == UDF_SUPER_MAGIC; }

bool lies_on_cd(const std::string& directory)
{
    struct statfs status;
    return statfs(directory.c_str(), &status) == 0 && is_cd_file_system(static_cast<long long>(status.f_type));
}

std::string not_an_iso_image(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; fstat then turns away
    // what is not a regular file.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return "cannot read " + shown(path) + ": " + std::strerror(errno);
    }
    struct stat status;
    char identifier[6] = {};
    bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    // Reads the descriptor's type byte and the five letters after it, at byte 32768; a shorter
    // file fails here.
    bool read_whole = regular && pread(fd, identifier, 6, VOLUME_DESCRIPTORS) == 6;
    close(fd);
    if (!regular) {
        return shown(path) + " is not a regular file";
    }
    return read_whole && std::memcmp(identifier + 1, "CD001", 5) == 0 ? "" : shown(path) + " is not an ISO 9660 image";
}

} // namespace play
