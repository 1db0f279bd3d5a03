// What the X server says of the player's screen, read once over one short
// connection to $DISPLAY with Xlib: the monitor's size (RandR's primary
// monitor, else its first, else the whole screen), whether the server has
// GLX (OpenGL for its clients), and its keyboard's XKB rules names.
//
// Xlib rather than the tools that print the same (xdpyinfo, xrandr,
// setxkbmap, glxinfo): one connection costs about a millisecond, a tool a
// process start each, and none of those packages need be installed.
// DOSBox itself links the same library through SDL 1.2.
#pragma once

#include <optional>
#include <string>

namespace play {

struct DisplayFacts {
    int width = 0;   // the monitor's, in pixels
    int height = 0;
    bool glx = false;
    std::string xkb_rules_names;  // _XKB_RULES_NAMES of the root window; empty without
};

// Nothing when there is no display to open, or it failed on the way.
std::optional<DisplayFacts> read_display();

} // namespace play
