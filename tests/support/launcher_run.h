// A whole run of the launcher on the headless console, in a child process:
// the screen as it stood at every presentation comes back with the run's
// status and output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "headless_console.h"

int launcher_main();

struct ScreenShot {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint16_t> cells;  // character | attribute << 8
    int cursor_column = 0;
    int cursor_row = 0;
    bool cursor_visible = false;

    std::uint8_t character(int column, int row) const { return cells[row * columns + column] & 0xFF; }
    std::uint8_t attribute(int column, int row) const { return cells[row * columns + column] >> 8; }
    std::string row_text(int row) const;
    bool operator==(const ScreenShot&) const = default;
};

ScreenShot shoot(const HeadlessConsole& console);

struct LauncherRun : ChildResult {
    std::vector<ScreenShot> shots;  // one per presentation, in order
    int bells = 0;
};

// Runs launcher_main on a columns x rows headless console fed with script.
// setup runs in the child first, before power-on (to make files, change
// directory, arm the allocator).
LauncherRun run_launcher(int columns, int rows, std::vector<HeadlessConsole::Input> script,
                         const std::function<void()>& setup = {});

// The screen given back as the machine had it at power-on, blank in
// attribute 7, and the cursor visible where start-up found it, at the top
// left: how the last presentation of a run that showed the screen leaves it.
::testing::AssertionResult screen_given_back(const LauncherRun& run);

// Script entries for keys typed as text ("RE", "\x1b"), each character with
// its scan code, and for raw codes.
std::vector<HeadlessConsole::Input> keys(std::string_view text);
std::vector<HeadlessConsole::Input> keys(std::initializer_list<std::uint16_t> codes);
