#include "private_directory.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>


namespace play {

namespace {

constexpr std::string_view NAME_PREFIX = "brumvel-play-";

// Whether the run that made a private directory is gone: the lock that it
// and its programs hold is free, and the directory has not changed for a
// while, so that one made a moment ago and not yet locked is left alone.
bool abandoned(int base, const char* name)
{
    struct stat status;
    if (fstatat(base, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid()) {
        return false;
    }
    auto changed = std::chrono::system_clock::from_time_t(status.st_mtime);
    if (std::chrono::system_clock::now() - changed < ABANDONED_AFTER) {
        return false;
    }
    int fd = openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return free;
}

// What a run killed with SIGKILL left behind: its private directory, which
// nothing else removes.
void remove_abandoned(const std::string& base)
{
    DIR* listing = opendir(base.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.size() == NAME_PREFIX.size() + 6 && name.starts_with(NAME_PREFIX) &&
            abandoned(dirfd(listing), entry->d_name)) {
            std::error_code ignored;
            std::filesystem::remove_all(base + "/" + entry->d_name, ignored);
        }
    }
    closedir(listing);
}

} // namespace

Result<PrivateDirectory> make_private_directory()
{
    std::string base = private_directory_base();
    remove_abandoned(base);
    std::string name = base + "/" + std::string(NAME_PREFIX) + "XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
        return Failure{FAILED, Message("cannot make a private directory in ", base, ": ", cause(errno))};
    }
    // Held for as long as the directory is used, by the programs run in it
    // too (so not closed on exec): one that outlives a killed play command
    // keeps it from being taken for abandoned.
    int lock = open(name.c_str(), O_RDONLY | O_DIRECTORY);
    if (lock >= 0) {
        flock(lock, LOCK_EX);
    }
    return PrivateDirectory(name, lock);
}

PrivateDirectory::~PrivateDirectory()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    if (lock_ >= 0) {
        close(lock_);
    }
}

std::string private_directory_base()
{
    const char* setting = std::getenv("TMPDIR");
    return setting != nullptr && setting[0] == '/' ? setting : "/tmp";
}

} // namespace play
