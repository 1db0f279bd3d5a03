// The fault tests' session on the real program in a pseudo-terminal: each
// step types a key and waits for the screen that it brings, so that Esc is
// never taken for the start of a key sequence. And how every test of a
// program in a pseudo-terminal sees that the terminal was given back.
#pragma once

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "emulator.h"
#include "pty_terminal.h"
#include "session_fixture.h"

namespace session {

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
        terminal.send(steps[done].key.bytes);
        if (steps[done].row >= 0 && !wait_for_screen(terminal, steps[done], timeout)) {
            break;
        }
    }
    return done;
}

// What a terminal receives of what a program writes: each line end with
// the carriage return that the terminal's output processing adds.
inline std::string on_terminal(std::string bytes)
{
    for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; at += 2) {
        bytes.insert(at, "\r");
    }
    return bytes;
}

// The terminal as the program found it: the normal screen, the modes it
// had, a visible cursor, and nothing of the program's left set. Given what
// the program wrote there (its bytes, with line ends as it wrote them),
// the screen and the cursor are also those of a fresh terminal shown just
// that: nothing else of the run stays.
inline ::testing::AssertionResult terminal_given_back(const PtyTerminal& terminal,
                                                      const std::optional<std::string>& written = std::nullopt)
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
    if (!written) {
        return ::testing::AssertionSuccess();
    }
    Emulator fresh(terminal.columns(), terminal.rows());
    fresh.feed(on_terminal(*written));
    if (terminal.screen_text() != fresh.screen_text()) {
        return ::testing::AssertionFailure() << "the screen shows\n"
                                             << terminal.screen_text() << "instead of\n"
                                             << fresh.screen_text();
    }
    PtyTerminal::Cursor at = terminal.cursor();
    Emulator::Cursor expected = fresh.cursor();
    if (at.column != expected.column || at.row != expected.row) {
        return ::testing::AssertionFailure() << "the cursor is at " << at.column << "," << at.row << " instead of "
                                             << expected.column << "," << expected.row;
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
