// What the play command knows of the game: where its distribution (its CD)
// is, and its settings, read from the distribution's settings file and the
// user's (settings.h).
#pragma once

#include <optional>
#include <string>

#include "result.h"
#include "settings.h"

namespace play {

struct Game {
    std::string distribution;  // the distribution directory: absolute, links resolved
    Settings settings;
};

// The game's identity: what tells this game from every other to whatever
// must keep them apart. It is the distribution directory, links followed,
// so that every path that leads to the same CD names the same game.
std::string identity(const Game& game);

// The identity of the game whose CD is at path, as identity() gives it once
// the game is read; nothing when the path leads nowhere.
std::optional<std::string> identity_at(const std::string& path);

// The "cdrom" setting's image file; a relative name is in the
// distribution directory.
std::string cd_image(const Game& game);

// The game of the directory given on the command line (the current one
// when none was), with its settings merged and complete. given names the
// distribution's settings file in messages as the user would write it.
Result<Game> read_game(const std::string& given);

} // namespace play
