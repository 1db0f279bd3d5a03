#include "prefix.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "drive_table.h"
#include "user_directories.h"

namespace play {

namespace {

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
    if (prefix.path.empty() || ::lstat(prefix.path.c_str(), &status) == 0) {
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
