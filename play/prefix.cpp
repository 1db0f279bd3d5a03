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
#include "game_tables.h"
#include "user_directories.h"
#include "whole_file.h"

namespace play {

namespace {

// A game's drive table is made in milliseconds; a temporary one of its
// name last changed this long ago was left by a run that SIGKILL ended.
constexpr std::chrono::seconds ABANDONED_AFTER{60};

// What a killed first run left beside the game's table: only its own
// temporary directories, never through a link, and none that a run may be
// making.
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

} // namespace

std::string play_data_directory()
{
    std::string data = data_home();
    return data.empty() ? "" : data + "/brumvel";
}

Result<PlayPrefix> choose_prefix(const std::string& here, const std::string& identity, const std::string& game_command)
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
    std::string data = play_data_directory();
    if (data.empty()) {
        return prefix;
    }
    GameTable table = game_table(data, identity);
    prefix.path = table.prefix;
    remove_abandoned(table.prefix);
    if (::lstat(table.prefix.c_str(), &status) == 0) {
        return prefix;
    }
    Result<bool> adopted = adopt_shared_drive(data, identity, game_command);
    if (!adopted) {
        return adopted.failure();
    }
    if (!*adopted) {
        if (Result<> made = make_game_table(table, identity); !made) {
            return made.failure();
        }
    }
    prefix.made = *adopted ? PlayPrefix::Made::adopted : PlayPrefix::Made::fresh;
    return prefix;
}

} // namespace play
