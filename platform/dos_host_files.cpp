// The host's files as the DOS layer reaches them.
#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "dos_files.h"

namespace dos_files {

namespace {

// The kernel's own file systems: their files pass for regular ones, but
// their sizes say nothing of what a read gives, and a write commands the
// kernel.
constexpr unsigned long KERNEL_FILE_SYSTEMS[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEBUGFS_MAGIC,   TRACEFS_MAGIC,      SECURITYFS_MAGIC,
    SELINUX_MAGIC,    SMACK_MAGIC,    PSTOREFS_MAGIC,  EFIVARFS_MAGIC,     CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC, BINFMTFS_MAGIC, 0x62656570 /* configfs */, 0x65735543 /* fusectl */,
};

bool on_kernel_file_system(int fd)
{
    struct statfs system;
    return fstatfs(fd, &system) != 0 ||
           std::ranges::find(KERNEL_FILE_SYSTEMS, static_cast<unsigned long>(system.f_type)) !=
               std::end(KERNEL_FILE_SYSTEMS);
}

} // namespace

bool is_directory(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string join(std::string path, const std::string& component)
{
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + component;
}

Components split(const std::string& text, const char* separators)
{
    Components parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// A kind that is no regular file is refused before the open, and again
// after, so that neither the open nor a read can wait for ever.
int open_file(const std::string& path, int flags)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        errno = EACCES;
        return -1;
    }
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || on_kernel_file_system(fd) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

} // namespace dos_files
