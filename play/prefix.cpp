#include "prefix.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "drive_table.h"
#include "user_directories.h"
#include "whole_file.h"

namespace play {

namespace {

// A prefix is made in milliseconds; a temporary one of its name last
// changed this long ago was left by a run that SIGKILL ended.
constexpr std::chrono::seconds ABANDONED_AFTER{60};

// What a killed first run left beside the prefix: only its own temporary
// directories, never through a link, and none that a run may be making.
void remove_abandoned(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    std::string parent = path.substr(0, slash), name = path.substr(slash + 1);
    DIR* listing = opendir(parent.c_str());
    if (listing == nullptr) {
        return;
    }
    auto now = std::chrono::system_clock::now();
    while (const dirent* entry = readdir(listing)) {
        struct stat status;
        if (handover::is_temporary_name(entry->d_name, name) &&
            fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == geteuid() && now - std::chrono::system_clock::from_time_t(status.st_mtime) >= ABANDONED_AFTER) {
            std::error_code ignored;
            std::filesystem::remove_all(parent + "/" + entry->d_name, ignored);
        }
    }
    closedir(listing);
}

// Made in a temporary directory beside it and renamed into place, so that
// no run ever sees half of one; whether this run made it.
Result<bool> make_prefix(const std::string& path)
{
    std::error_code failure;
    std::string parent = path.substr(0, path.rfind('/'));
    std::filesystem::create_directories(parent, failure);
    std::string temporary = path + ".XXXXXX";
    if (failure || mkdtemp(temporary.data()) == nullptr) {
        return Failure{FAILED, Message("cannot make the drive table ", path, ": ",
                                       failure ? Message(failure.message()) : cause(errno))};
    }
    bool whole = mkdir((temporary + "/drive_c").c_str(), 0777) == 0 &&
                 mkdir((temporary + "/dosdevices").c_str(), 0777) == 0 &&
                 symlink("../drive_c", (temporary + "/dosdevices/c:").c_str()) == 0;
    bool made = whole && rename(temporary.c_str(), path.c_str()) == 0;
    int error = errno;
    if (!made) {
        std::filesystem::remove_all(temporary, failure);
    }
    if (made || (whole && (error == EEXIST || error == ENOTEMPTY))) {
        return made;  // made, or made by another run meanwhile
    }
    return Failure{FAILED, Message("cannot make the drive table ", path, ": ", cause(error))};
}

} // namespace

Result<PlayPrefix> choose_prefix(const std::string& here)
{
    const char* setting = std::getenv("WINEPREFIX");
    std::string launchers = handover::absolute_prefix(handover::drive_table_prefix(), here);
    struct stat status;
    PlayPrefix prefix;
    prefix.given =
        (setting != nullptr && setting[0] != '\0') || (!launchers.empty() && ::stat(launchers.c_str(), &status) == 0);
    if (prefix.given) {
        prefix.path = launchers;
        return prefix;
    }
    std::string data = data_home();
    prefix.path = data.empty() ? "" : data + "/brumvel";
    if (prefix.path.empty()) {
        return prefix;
    }
    remove_abandoned(prefix.path);
    if (::lstat(prefix.path.c_str(), &status) == 0) {
        return prefix;
    }
    Result<bool> made = make_prefix(prefix.path);
    if (!made) {
        return made.failure();
    }
    prefix.made = *made;
    return prefix;
}

} // namespace play
