// The picture a player of a game of the 1990s expects: the 4:3 of the
// monitors of the time, and a window that fits the screen. On its own
// defaults DOSBox 0.74 opens a 640x400 window and shows the 320x200 modes
// stretched to 16:10.
//
// DOSBox sizes its window (windowresolution) only on an output that scales
// in hardware, so where OpenGL works the output is openglnb (OpenGL without
// its blur, for sharp pixels) and the window the largest whole multiple of
// 320x240 that fits; elsewhere it is DOSBox's own surface output with the
// largest of its scalers that fits. Each setting is ours only while neither
// the user (by a value other than DOSBox's default) nor the game set it.
#pragma once

#include <optional>
#include <vector>

#include "dosbox_settings.h"

namespace play {

struct HostScreen {
    int width;
    int height;
    bool opengl;  // whether OpenGL works there
};

// The window for a screen: k times 320x240 for the largest whole k whose
// height fits in nine tenths of the screen's height (and whose width in
// its width), and never less than 640x480.
struct WindowSize {
    int width;
    int height;
    bool operator==(const WindowSize&) const = default;
};
WindowSize window_for(const HostScreen& screen);

// Our settings of the picture, for DOSBox's configuration after the
// game's: render.aspect, and with a screen known, sdl.output with
// sdl.windowresolution or render.scaler.
std::vector<DosboxEntry> picture_settings(const DosboxLayers& layers, const std::optional<HostScreen>& screen);

} // namespace play
