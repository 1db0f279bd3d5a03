// Whether DOSBox has a display to show the game on. DOSBox 0.74 draws with
// SDL 1.2, which opens a window on an X display; with none it falls back
// to text art in the terminal (libcaca), which shows nothing a player can
// read and takes no keys, and which goes to DOSBox's log besides. So a run
// with no display, unless SDL is told its driver, is refused before DOSBox
// starts.
#pragma once

#include <string>

#include "result.h"

namespace play {

// The variables that tell SDL where to draw, each empty when unset.
struct DisplayEnvironment {
    std::string display;          // DISPLAY
    std::string wayland_display;  // WAYLAND_DISPLAY
    std::string sdl_videodriver;  // SDL_VIDEODRIVER
};

// Those of the play command's environment.
DisplayEnvironment display_environment();

// A failure that says what is missing and what to do, when none is set.
Result<> display_for_dosbox(const DisplayEnvironment& environment);

} // namespace play
