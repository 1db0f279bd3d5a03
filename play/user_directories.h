// The user's own directories, by the freedesktop.org base directory rules:
// $XDG_DATA_HOME and the others when set to an absolute path (any other
// value is ignored, as those rules say), else their defaults below $HOME.
// Empty when neither gives one.
#pragma once

#include <string>

#include "result.h"

namespace play {

std::string data_home();    // ~/.local/share
std::string config_home();  // ~/.config
std::string state_home();   // ~/.local/state
std::string cache_home();   // ~/.cache

// The play command's own directory in a base directory, base/brumvel,
// made with whatever is missing on the way, as the base directory rules ask;
// a failure when there is no base or it cannot be made.
Result<std::string> brumvel_directory(const std::string& base);

} // namespace play
