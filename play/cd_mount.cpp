#include "cd_mount.h"

#include <cstring>
#include <sys/vfs.h>
#include <unistd.h>

#include "regular_file.h"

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

Result<> check_iso_image(const std::string& path)
{
    Result<int> fd = open_regular_file(path);
    if (!fd) {
        return fd.failure();
    }
    char identifier[6] = {};
    bool read_whole = pread(*fd, identifier, 6, VOLUME_DESCRIPTORS) == 6;
    close(*fd);
    if (!read_whole || std::memcmp(identifier + 1, "CD001", 5) != 0) {
        return Failure{FAILED, Message(path, " is not an ISO 9660 image")};
    }
    return {};
}

} // namespace play
