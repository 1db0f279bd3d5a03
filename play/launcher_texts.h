// The two texts that the launcher's menu shows, readme.txt and
// bootdisk.txt, looked up in the distribution directory as the launcher's
// DOS layer finds them (dos_lookup.h): the name in any case, the upper-case
// spelling that the launcher opens first, a regular file that may be read. A text it will not find
// ends the launcher with status 7 when the user picks its entry
// ("Opening <README.TXT>"), so the play command says so before the menu
// is shown. It says nothing when the launcher will show no menu: when the
// record on drive C is one that the launcher takes (install_record.h).
//
// The launcher reads the texts from its current directory: the
// distribution directory, unless the game's CD is images alone, an image
// played as the CD or images in a directory that holds neither text. Then
// the two texts are copied out of disc 1's data track (their names in any
// case, where DOS finds them) into a private directory of the command's
// own, which lives as long as the command, and the launcher runs there; a
// text that the image lacks is missing there too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game.h"
#include "message.h"
#include "private_directory.h"
#include "result.h"

namespace play {

// The directory of the texts out of the game's images, when the game needs
// one.
Result<std::optional<PrivateDirectory>> texts_out_of_images(const Game& game);

// A message for each text that the launcher will not find in directory,
// readme.txt's first; none when both are there. For the texts out of an
// image, the messages name the image.
std::vector<Message> missing_texts(const std::string& directory, const std::string& image = "");

} // namespace play
