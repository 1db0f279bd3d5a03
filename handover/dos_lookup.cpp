/*
 * Turns the text of a DOS path into a list of names, matches them against host directories and
 * opens the file they lead to. walk_dos_path works on text alone; dos_host_path then takes the
 * list down from a root, one dos_entry look-up a level, and open_dos_file checks a path both
 * before and after opening it. Nothing is kept between calls: the caller's list carries the result
 * from step to step.
 */
#include "dos_lookup.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "dos_state.h"
#include "drive_table.h"

namespace handover {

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
    // A file system that cannot be told counts as the kernel's, so open_dos_file refuses the file.
    return fstatfs(fd, &system) != 0 ||
           std::ranges::find(KERNEL_FILE_SYSTEMS, static_cast<unsigned long>(system.f_type)) !=
               std::end(KERNEL_FILE_SYSTEMS);
}

std::string join(std::string path, const std::string& component)
{
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + component;
}

std::vector<std::string> split(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no separator left, end is the text's size and the next start lies past it, which
        // ends the loop. Empty parts are dropped: "\GAMES\\X" gives GAMES and X.
        std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

} // namespace

bool same_dos_name(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

bool walk_dos_path(const std::string& text, std::vector<std::string>& below, bool on_drive)
{
    for (const std::string& part : split(text, "\\/")) {
        if (part == ".") {
            continue;
        }
        if (part != "..") {
            if (!is_dos_component(part)) {
                return false;
            }
            below.push_back(part);
        } else if (!below.empty() && below.back() != "..") {
            below.pop_back();
        } else if (!on_drive) {
            // From GAMES, "..\..\X" gives X on a drive but "..", X in a host name; a kept ".." is
            // not popped by the next one.
            below.push_back(part);
        }
    }
    return true;
}

std::string dos_entry(const std::string& directory, const std::string& component)
{
    struct stat status;
    // lstat, so that a link leading nowhere still counts as an entry with its own spelling.
    if (component == ".." || ::lstat(join(directory, component).c_str(), &status) == 0) {
        return component;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.empty() ? "." : directory.c_str()), closedir);
    if (listing == nullptr) {
        // Unlisted for want of memory, the name would be taken as it is.
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        return component;
    }
    while (const dirent* entry = readdir(listing.get())) {
        if (same_dos_name(entry->d_name, component)) {
            return entry->d_name;
        }
    }
    return component;
}

std::string dos_host_path(const std::string& root, std::vector<std::string>& below)
{
    std::string path = root;
    for (std::string& component : below) {
        // Each look-up needs the host's spelling of the levels above it, so the order is from the
        // root down.
        component = dos_entry(path, component);
        path = join(path, component);
    }
    return path.empty() ? "." : path;
}

int open_dos_file(const std::string& path, int flags)
{
    struct stat status;
    // A missing path passes on to the open, which may create it if flags say so.
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        errno = EACCES;
        return -1;
    }
    // The path may have changed since the stat: O_NONBLOCK keeps a FIFO from stalling the open,
    // and fstat then judges what was really opened. The flag is cleared again before the
    // descriptor is handed out.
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

} // namespace handover
