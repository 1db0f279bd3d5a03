/*
 * Collects the three environment variables that can give DOSBox a display, and turns the lack of
 * them all into a failure with advice.
 */
#include "display_environment.h"

#include <cstdlib>

namespace play {

namespace {

std::string variable(const char* name)
{
    // getenv gives null for an unset variable, from which no std::string may be made; unset and
    // empty become the same here.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

DisplayEnvironment display_environment()
{
    return {variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("SDL_VIDEODRIVER")};
}

Result<> display_for_dosbox(const DisplayEnvironment& environment)
{
    // One that is not empty is enough, "dummy" included; whether the display works is not tried.
    if (!environment.display.empty() || !environment.wayland_display.empty() ||
        !environment.sdl_videodriver.empty()) {
        return {};
    }
    return Failure{FAILED, Message("DOSBox has no display to show the game on: DISPLAY, WAYLAND_DISPLAY and "
                                   "SDL_VIDEODRIVER are unset. Play in a graphical session (over ssh, with ssh -X), "
                                   "or without picture or sound: "
                                   "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy brumvel-play")};
}

} // namespace play
