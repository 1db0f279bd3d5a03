/*
 * Turns the host screen's size and OpenGL support into DOSBox entries, each added only where
 * left_to_us allows it. The output is settled first, ours or the one in effect, because it decides
 * whether a window size or a scaler may follow, never both. Either is measured against the same
 * usable height and 320x240 unit.
 */
#include "picture.h"

#include <algorithm>

#include "text.h"

namespace play {

namespace {

constexpr int UNIT_WIDTH = 320;
constexpr int UNIT_HEIGHT = 240;
constexpr int LEAST_MULTIPLE = 2;
// DOSBox 0.74's outputs that scale in hardware, and so take windowresolution.
constexpr std::string_view SCALED_OUTPUTS[] = {"opengl", "openglnb", "overlay"};
// Its surface output's plain scalers, by factor, the largest first.
constexpr std::pair<int, std::string_view> SCALERS[] = {{3, "normal3x"}, {2, "normal2x"}};

// Nine tenths of the height, in whole pixels.
int usable_height(const HostScreen& screen) { return screen.height * 9 / 10; }

} // namespace

WindowSize window_for(const HostScreen& screen)
{
    // Whole division: 1920x1080 leaves 972 usable lines, so min(4, 6) gives 1280x960. On 640x480
    // the quotient is 1 and is raised to 2, though 480 exceeds the usable 432.
    int multiple = std::max(LEAST_MULTIPLE, std::min(usable_height(screen) / UNIT_HEIGHT, screen.width / UNIT_WIDTH));
    return {multiple * UNIT_WIDTH, multiple * UNIT_HEIGHT};
}

std::vector<DosboxEntry> picture_settings(const DosboxLayers& layers, const std::optional<HostScreen>& screen)
{
    std::vector<DosboxEntry> settings;
    if (left_to_us(layers, "render", "aspect")) {
        settings.push_back({"render", "aspect", "true"});
    }
    if (!screen) {
        return settings;
    }
    std::string output;
    if (left_to_us(layers, "sdl", "output")) {
        output = screen->opengl ? "openglnb" : "surface";
        // A value equal to the default adds no entry, but output keeps it for the branches below.
        if (output != *layers.dosbox.default_value("sdl", "output")) {
            settings.push_back({"sdl", "output", output});
        }
    } else if (std::optional<InEffect> theirs = in_effect(layers, "sdl", "output")) {
        // Lowered to match the names compared below; with nothing in effect, output stays empty
        // and neither branch applies.
        output = ascii_lower(theirs->value);
    }
    if (std::find(std::begin(SCALED_OUTPUTS), std::end(SCALED_OUTPUTS), output) != std::end(SCALED_OUTPUTS)) {
        if (left_to_us(layers, "sdl", "windowresolution")) {
            WindowSize window = window_for(*screen);
            settings.push_back(
                {"sdl", "windowresolution", std::to_string(window.width) + "x" + std::to_string(window.height)});
        }
    } else if (output == "surface" && left_to_us(layers, "render", "scaler")) {
        for (auto [factor, scaler] : SCALERS) {
            if (factor * UNIT_HEIGHT <= usable_height(*screen) && factor * UNIT_WIDTH <= screen->width) {
                if (scaler != *layers.dosbox.default_value("render", "scaler")) {
                    settings.push_back({"render", "scaler", std::string(scaler)});
                }
                // Ends at the first that fits, added or not, so that no smaller one overrides it.
                break;
            }
        }
    }
    return settings;
}

} // namespace play
