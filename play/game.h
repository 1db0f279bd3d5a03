// What the play command knows of the game: where its distribution (its CD)
// is, and its settings, read from the distribution's settings file and the
// user's (settings.h); and once the session has read them, its CD's images.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cd_images.h"
#include "result.h"
#include "settings.h"

namespace play {

struct Game {
    std::string distribution;  // the distribution directory: absolute, links resolved; for an image
                               // played as the CD, the image's directory
    Settings settings;
    std::string image{};       // the image played as the CD, absolute, links resolved; empty: none
    std::vector<Disc> discs{}; // the CD's images, disc 1 first, once read (cd_images.h)
    // The CD's volume that names the game: the image's played as the CD,
    // else that of the CD's file system that the distribution directory
    // lies on, with the directory's path below that file system's root ("",
    // or "/GAME"); none for another game, or an image without one.
    std::optional<Volume> volume{};
    std::string below_volume{};
};

// The game's identity: what tells this game from every other to whatever
// must keep them apart (its own drive C, its menu entry). An image played
// as the CD, or a directory on a mounted CD, is named by the CD's volume,
// which stays the same wherever the CD is mounted or the image is kept,
// and in a rip of the CD: "cd:LABEL:SIZE", the volume identifier and the
// size in bytes of its data track's ISO 9660 volume (for a directory below
// a CD's root, ":/PATH" after them). Any other game is named by its
// distribution directory (an image without a volume by its file), links
// followed, so that every path that leads to the same CD names the same
// game.
std::string identity(const Game& game);

// The identity of the game whose CD is at path, a directory or an image,
// as identity() gives it once the game is read; nothing when the path
// leads nowhere.
std::optional<std::string> identity_at(const std::string& path);

// The images that the "cdrom" setting names, a relative name taken from the
// distribution directory; a failure naming the setting for an empty name.
Result<std::vector<std::string>> cd_images(const Game& game);

// The game given on the command line: a directory (the current one when
// none was), or an image played as the CD, with its settings merged and
// complete. given names the distribution's settings file in messages as
// the user would write it.
Result<Game> read_game(const std::string& given);

} // namespace play
