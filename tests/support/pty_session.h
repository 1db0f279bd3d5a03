// The fault tests' session on the real program in a pseudo-terminal: each
// step types a key and waits for the screen that it brings, so that Esc is
// never taken for the start of a key sequence.
#pragma once

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "session_fixture.h"

namespace session {

struct Step {
    std::string keys;
    int row;           // the row on which the screen it brings
    std::string text;  // shows this
};

// The menu first, then both files with paging (23 lines a page), Esc back
// to the menu from each, and E, which brings no screen.
inline const std::vector<Step> steps = {
    {"", 7, "[I] Install & Play"},
    {"R", 1, "line 0."},
    {"\x1b[6~", 1, "line 23."},
    {"\x1b[6~", 1, "line 46."},
    {"\x1b", 7, "[I] Install & Play"},
    {"B", 0, "[bootdisk.txt]"},
    {"\x1b[6~", 1, "line 23."},
    {"\x1b", 7, "[I] Install & Play"},
    {"E", -1, ""},
};

// Waits until the row shows the text; false when the program ended first
// or the time ran out.
inline bool wait_for_screen(PtyTerminal& terminal, const Step& step, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (terminal.wait_for_text(step.row, step.text, std::chrono::milliseconds(50))) {
            return true;
        }
        if (terminal.wait_exit(std::chrono::milliseconds(0)) >= 0) {
            return false;
        }
    }
    return false;
}

// Types the steps from first up to before end, each once the screen of the
// one before it came; returns the index of the first step whose screen did
// not come, or end.
inline std::size_t type_steps(PtyTerminal& terminal, std::size_t first, std::size_t end = steps.size(),
                              std::chrono::milliseconds timeout = PtyTerminal::WAIT)
{
    std::size_t done = first;
    for (; done < end; ++done) {
        terminal.send(steps[done].keys);
        if (steps[done].row >= 0 && !wait_for_screen(terminal, steps[done], timeout)) {
            break;
        }
    }
    return done;
}

// The terminal as the program found it: the normal screen, the modes it
// had, and a visible cursor.
inline ::testing::AssertionResult terminal_given_back(const PtyTerminal& terminal)
{
    if (terminal.alternate_screen()) {
        return ::testing::AssertionFailure() << "still on the alternate screen";
    }
    if (!terminal.modes_as_found()) {
        return ::testing::AssertionFailure() << "the terminal's modes were not put back";
    }
    if (!terminal.cursor().visible) {
        return ::testing::AssertionFailure() << "the cursor is still hidden";
    }
    if (std::string left = terminal.modes_left_set(); !left.empty()) {
        return ::testing::AssertionFailure() << "still set:" << left;
    }
    return ::testing::AssertionSuccess();
}

// A terminal for the program in a session directory.
inline PtyTerminal::Options options_in(const Directory& directory)
{
    PtyTerminal::Options options;
    options.directory = directory.path;
    options.environment = {"WINEPREFIX=" + directory.path.string()};
    return options;
}

} // namespace session
