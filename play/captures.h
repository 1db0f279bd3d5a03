// Where DOSBox puts what it captures for the player: the screenshots,
// sound and video that its keys (Ctrl-F5 and others) record. DOSBox alone
// puts them in its "captures" directory, "capture" unless the user's DOSBox
// file says otherwise, taken against the directory of that file
// (~/.dosbox/capture). The run's DOSBox works in a private directory that
// is removed after it, where a relative directory would lose them, so it
// is given the one DOSBox alone would use, as an absolute path, unless the
// game names one of its own. DOSBox makes it at its first capture.
#pragma once

#include <string>
#include <vector>

#include "dosbox_settings.h"

namespace play {

// The setting for the captures directory; user_directory is where the
// user's DOSBox file lies or would lie ($HOME/.dosbox); none when the game
// names the directory, or there is no home to take it from.
std::vector<DosboxEntry> capture_settings(const DosboxLayers& layers, const std::string& user_directory);

} // namespace play
