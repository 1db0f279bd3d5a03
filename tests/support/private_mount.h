// A file system of the calling process's own over a directory: a mount
// namespace of its own (with a user namespace of its own for an ordinary
// user), so that what it hides or fills is seen by it and its children
// alone. For a test's child process, which it changes for good.
#pragma once

#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// A tmpfs with the mount options (such as "size=64k") over directory.
// False where no namespace can be made (a container that forbids it).
inline bool private_tmpfs(const std::string& directory, const char* options)
{
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWNS | CLONE_NEWUSER) != 0) {
        return false;
    }
    if (uid != 0) {
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", directory.c_str(), "tmpfs", 0, options) == 0;
}
