// Where the launcher runs. It reads readme.txt and bootdisk.txt from its
// current directory: the distribution directory, unless the game's CD is
// images alone, an image played as the CD or images in a directory that
// holds neither text. Then the two texts are copied out of disc 1's data
// track (their names in any case, where DOS finds them) into a private
// directory of the command's own, which lives as long as the command, and
// the launcher runs there; a text that the image lacks is missing there
// too, and the launcher says so when it is asked for.
#pragma once

#include <optional>

#include "game.h"
#include "private_directory.h"
#include "result.h"

namespace play {

// The directory of the texts, when the game needs one.
Result<std::optional<PrivateDirectory>> launcher_texts(const Game& game);

} // namespace play
