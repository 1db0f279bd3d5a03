// The prefix the play command plays on, the launcher, DOSBox and Wine
// alike (drive_table.h), so that the C: an installer writes to is the C:
// the launcher reads next time: the launcher's own (WINEPREFIX, else
// ~/.wine) when the user has one, else the play command's own,
// $XDG_DATA_HOME/brumvel. That one is made on its first use, whole or not
// at all, with drive C as Wine makes it: "dosdevices/c:" a relative link
// to "drive_c". A prefix that exists is used as it is and never changed.
#pragma once

#include <string>

#include "result.h"

namespace play {

struct PlayPrefix {
    std::string path;    // absolute; empty when there is none (no HOME)
    bool given = false;  // the user's: WINEPREFIX or ~/.wine
    bool made = false;   // made by this run
};

// The prefix, a relative WINEPREFIX taken against here; made when it is
// the play command's own and there is none yet.
Result<PlayPrefix> choose_prefix(const std::string& here);

} // namespace play
