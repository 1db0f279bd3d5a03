// The launcher on terminals whose descriptions have faults, compiled by tic
// into a directory given as TERMINFO: it never crashes, and either shows
// the menu and gives the terminal back after E, or, where it cannot move
// the cursor, ends with its message and the terminal untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher_screens.h"
#include "pty_session.h"
#include "terminfo_entries.h"

namespace {

TEST(FaultyDescription, TheMenuShowsAndTheTerminalIsGivenBackOrTheRunFails)
{
    // What a run leaves: its failure; the menu shown on the alternate
    // screen; or the menu shown where the description gives no alternate
    // screen that can be left (rmcup missing or refused), so that the
    // screen is cleared at the end, the title line with it.
    enum Outcome { FAILS, ALTERNATE_SCREEN, CLEARED };
    struct Case {
        const terminfo::Entry& entry;
        Outcome outcome;
    };
    const Case cases[] = {
        {terminfo::cup_string, FAILS},
        {terminfo::cup_third_parameter, FAILS},
        {terminfo::cup_division, FAILS},
        {terminfo::colour_string, ALTERNATE_SCREEN},
        {terminfo::colour_too_long, ALTERNATE_SCREEN},
        {terminfo::colour_division, ALTERNATE_SCREEN},
        {terminfo::malformed_moves, ALTERNATE_SCREEN},
        {terminfo::malformed_colour, ALTERNATE_SCREEN},
        {terminfo::long_rmcup, CLEARED},
        {terminfo::long_cnorm, CLEARED},
        {terminfo::rmcup_over_limit, CLEARED},
        {terminfo::no_rmcup, CLEARED},
        {terminfo::no_cnorm, CLEARED},
        {terminfo::no_rmkx, ALTERNATE_SCREEN},
        {terminfo::no_rmacs, ALTERNATE_SCREEN},
        {terminfo::no_smam, ALTERNATE_SCREEN},
        {terminfo::no_sgr0, ALTERNATE_SCREEN},
    };
    std::vector<terminfo::Entry> entries;
    for (const Case& c : cases) {
        entries.push_back(c.entry);
    }
    terminfo::Database database(entries);
    ASSERT_TRUE(database.compiled);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.name);
        session::Directory directory;
        PtyTerminal::Options options = session::options_in(directory);
        options.term = c.entry.name;
        options.environment.push_back("TERMINFO=" + database.path());
        PtyTerminal terminal(options);
        terminal.start({BRUMVEL_BINARY});
        if (c.outcome == FAILS) {
            EXPECT_EQ(terminal.wait_exit(), 7);
            EXPECT_NE(terminal.output().find(std::string("  ERROR\tCannot show the screen on terminal type <") + c.entry.name + ">!"),
                      std::string::npos)
                << terminal.output();
            EXPECT_EQ(terminal.output().find('\x1b'), std::string::npos);
            EXPECT_TRUE(terminal.modes_as_found());
            continue;
        }
        EXPECT_TRUE(terminal.wait_for(menu_drawn)) << terminal.screen_text();
        terminal.send("e");
        EXPECT_EQ(terminal.wait_exit(), 0);
        EXPECT_TRUE(session::terminal_given_back(terminal, c.outcome == CLEARED ? "" : title_line));
    }
}

} // namespace
