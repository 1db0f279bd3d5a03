/*
 * Tests the check made before DOSBox is started, first on hand-made values and then on the
 * process's own variables. display_environment reads the three variables into strings, and
 * display_for_dosbox judges those strings alone, so the table's cases need no change to the
 * process.
 */
#include <string>

#include <gtest/gtest.h>

#include "display_environment.h"
#include "scoped_variable.h"

namespace {

using namespace play;

// Any one of the three lets DOSBox start; with none, or only empty ones,
// the player is told what is missing and what to do, before DOSBox
// starts.
TEST(PlayDisplayEnvironment, DosboxStartsOnlyWhereItCanShowTheGame)
{
    const std::string refusal =
        "DOSBox has no display to show the game on: DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are unset. "
        "Play in a graphical session (over ssh, with ssh -X), or without picture or sound: "
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy brumvel-play";
    struct Case {
        DisplayEnvironment environment;
        bool starts;
    } cases[] = {
        {{":0", "", ""}, true},
        {{"", "wayland-0", ""}, true},
        {{"", "", "dummy"}, true},
        {{"localhost:10.0", "", "x11"}, true},
        {{"", "", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.display + "|" + c.environment.wayland_display + "|" + c.environment.sdl_videodriver);
        Result<> result = display_for_dosbox(c.environment);
        EXPECT_EQ(static_cast<bool>(result), c.starts);
        if (!result) {
            EXPECT_EQ(result.failure().status, FAILED);
            EXPECT_EQ(result.failure().message.text(), refusal);
        }
    }

    // One variable is set but empty and one is not set at all; both must be read as an empty
    // string, so that the check need not tell them apart.
    ScopedVariable display("DISPLAY", ""), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER", "dummy");
    wayland.set(nullptr);
    DisplayEnvironment environment = display_environment();
    EXPECT_EQ(environment.display, "");
    EXPECT_EQ(environment.wayland_display, "");
    EXPECT_EQ(environment.sdl_videodriver, "dummy");
    // With the driver gone too, the values read from the process are refused as the table's last
    // row is.
    driver.set(nullptr);
    EXPECT_FALSE(display_for_dosbox(display_environment()));
}

} // namespace
