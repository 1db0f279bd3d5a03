/*
 * Works out the user's base directories from the environment and makes the play command's own
 * directory in one of them. An empty base stands for "no home known" and passes unchanged from the
 * lookups to brumvel_directory, which turns it into the failure.
 */
#include "user_directories.h"

#include <cstdlib>
#include <filesystem>


namespace play {

namespace {

std::string base_directory(const char* variable, const char* below_home)
{
    if (const char* setting = std::getenv(variable); setting != nullptr && setting[0] == '/') {
        return setting;
    }
    const char* home = std::getenv("HOME");
    return home == nullptr || home[0] == '\0' ? "" : std::string(home) + "/" + below_home;
}

} // namespace

Result<std::string> brumvel_directory(const std::string& base)
{
    if (base.empty()) {
        return Failure{FAILED, Message("HOME is not set")};
    }
    std::string directory = base + "/brumvel";
    std::error_code made;
    std::filesystem::create_directories(directory, made);
    // The error code is what tells failure: create_directories also returns false when the
    // directory was there already.
    if (made) {
        return Failure{FAILED, Message("cannot make ", directory, ": ", made.message())};
    }
    return directory;
}

std::string data_home() { return base_directory("XDG_DATA_HOME", ".local/share"); }
std::string config_home() { return base_directory("XDG_CONFIG_HOME", ".config"); }
std::string state_home() { return base_directory("XDG_STATE_HOME", ".local/state"); }
std::string cache_home() { return base_directory("XDG_CACHE_HOME", ".cache"); }

} // namespace play
