// The games that the play command keeps something of, as --list shows them
// and --remove removes one (game_tables.h).
#pragma once

#include <string>

#include "result.h"

namespace play {

// Each game on a line of its own on standard output.
Result<> list_games();

// The game whose CD is at path, a directory or an image that may be gone
// by now: its drive table, the record the command wrote for it and its
// menu entry, once the user said yes when standard input is a terminal.
Result<> remove_game_at(const std::string& path);

} // namespace play
