#include "whole_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ending_signals.h"

namespace handover {

namespace {

// The temporary file while it is written, in fixed storage for the action
// that removes it when a signal ends the process; empty when there is none.
char temporary[PATH_MAX + 8];

// What mkstemp puts after the file's name for its temporary file: a dot,
// and six letters or digits in place of the X's.
constexpr std::string_view TEMPORARY_SUFFIX = ".XXXXXX";

// A temporary file is held by its writer from its making to its renaming,
// milliseconds; one that was last written this long before ours was left
// by a writer that SIGKILL ended, which no handler can tidy up after. A
// writer stopped that long and then removed fails at its rename, with its
// cause, rather than hand over a file that is not on the disk.
constexpr time_t STALE_SECONDS = 60;

// A renamed file is on the disk only once its directory is.
bool sync_directory(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool synced = fsync(fd) == 0 || errno == EINVAL;
    int cause = errno;
    close(fd);
    errno = cause;
    return synced;
}

// Regular files only, never followed through a link, and none that a
// writer may still hold. Nothing here fails the write: a file that cannot
// be removed stays for the next one.
void remove_stale_temporaries(const std::string& directory, std::string_view name, time_t written)
{
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        struct stat status;
        if (is_temporary_name(entry->d_name, name) &&
            fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_mtim.tv_sec <= written - STALE_SECONDS) {
            unlinkat(dirfd(listing), entry->d_name, 0);
        }
    }
    closedir(listing);
}

} // namespace

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;  // no progress, and no cause of its own
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int write_whole_file(const std::string& path, std::string_view bytes)
{
    if (path.size() + TEMPORARY_SUFFIX.size() >= sizeof temporary) {
        return ENAMETOOLONG;
    }
    int fd;
    {
        SignalsHeld held;
        std::snprintf(temporary, sizeof temporary, "%s%s", path.c_str(), TEMPORARY_SUFFIX.data());
        fd = mkostemp(temporary, O_CLOEXEC);
        if (fd < 0) {
            temporary[0] = '\0';
            return errno;
        }
    }
    struct stat written;
    bool kept = write_all(fd, bytes) && fsync(fd) == 0 && fstat(fd, &written) == 0;
    int cause = errno;
    if (close(fd) != 0 && kept) {
        kept = false;
        cause = errno;
    }
    {
        SignalsHeld held;
        if (kept && std::rename(temporary, path.c_str()) != 0) {
            kept = false;
            cause = errno;
        }
        if (!kept) {
            unlink(temporary);
        }
        temporary[0] = '\0';
    }
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (kept && !sync_directory(directory)) {
        return errno;
    }
    if (!kept) {
        return cause;
    }
    remove_stale_temporaries(directory, std::string_view(path).substr(slash + 1), written.st_mtim.tv_sec);
    return 0;
}

bool is_temporary_name(std::string_view entry, std::string_view name)
{
    if (!entry.starts_with(name) || entry.size() != name.size() + TEMPORARY_SUFFIX.size() ||
        entry[name.size()] != '.') {
        return false;
    }
    return std::all_of(entry.begin() + static_cast<long>(name.size()) + 1, entry.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

void remove_unfinished_file()
{
    if (temporary[0] != '\0') {
        unlink(temporary);
    }
}

} // namespace handover
