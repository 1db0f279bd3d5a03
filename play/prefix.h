// The prefix the play command plays on, the launcher, DOSBox and Wine
// alike (drive_table.h), so that the C: an installer writes to is the C:
// the launcher reads next time: the launcher's own (WINEPREFIX, else
// ~/.wine) when the user has one, else the game's own drive table in the
// play command's data directory (game_tables.h), one a game, so that one
// game's install record never starts another. That one is made on the
// game's first run, whole or not at all, with drive C as Wine makes it:
// "dosdevices/c:" a relative link to "drive_c", or the shared drive C of
// earlier versions when its record is this game's. A prefix that exists is
// used as it is and never changed.
#pragma once

#include <string>

#include "result.h"

namespace play {

struct PlayPrefix {
    std::string path;    // absolute; empty when there is none (no HOME)
    bool given = false;  // the user's: WINEPREFIX or ~/.wine
    enum class Made {
        no,
        fresh,   // by this run, with a drive C of its own
        adopted  // by this run, its drive C the shared one of earlier versions
    } made = Made::no;
};

// The play command's data directory, $XDG_DATA_HOME/brumvel; empty when
// there is none (no HOME).
std::string play_data_directory();

// The prefix for the game of the identity, whose command line is
// game_command; a relative WINEPREFIX is taken against here.
Result<PlayPrefix> choose_prefix(const std::string& here, const std::string& identity, const std::string& game_command);

} // namespace play
