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
    struct Case {
        const terminfo::Entry& entry;
        bool shows_menu;
    };
    const Case cases[] = {
        {terminfo::cup_string, false},      {terminfo::cup_third_parameter, false},
        {terminfo::colour_string, true},    {terminfo::colour_too_long, true},
        {terminfo::malformed_moves, true},  {terminfo::malformed_colour, true},
        {terminfo::long_rmcup, true},       {terminfo::long_cnorm, true},
        {terminfo::rmcup_over_limit, true}, {terminfo::no_rmcup, true},
        {terminfo::no_cnorm, true},         {terminfo::no_rmkx, true},
        {terminfo::no_rmacs, true},         {terminfo::no_smam, true},
        {terminfo::no_sgr0, true},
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
        if (!c.shows_menu) {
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
        EXPECT_TRUE(session::terminal_given_back(terminal));
    }
}

} // namespace
