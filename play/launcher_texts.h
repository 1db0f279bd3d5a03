// The two texts that the launcher's menu shows, readme.txt and
// bootdisk.txt, looked up in the distribution directory as the launcher's
// DOS layer finds them (dos_lookup.h): the name in any case, the upper-case
// spelling that the launcher opens first, a regular file that may be read. A text it will not find
// ends the launcher with status 7 when the user picks its entry
// ("Opening <README.TXT>"), so the play command says so before the menu
// is shown. It says nothing when the launcher will show no menu: when the
// record on drive C is one that the launcher takes (install_record.h).
#pragma once

#include <string>
#include <vector>

#include "message.h"

namespace play {

// A message for each text that the launcher will not find in directory,
// readme.txt's first; none when both are there.
std::vector<Message> missing_texts(const std::string& directory);

} // namespace play
