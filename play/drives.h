// The launcher's drive table as the emulators are given it: the same prefix
// and the same letters (drive_table.h), so that the C: an installer writes
// to is the C: the launcher reads next time.
#pragma once

#include <string>
#include <vector>

#include "drive_table.h"

namespace play {

using handover::DosPlace;
using handover::Drive;

// The prefix the play command plays on, the launcher, DOSBox and Wine
// alike: the launcher's own (WINEPREFIX, else ~/.wine) when the user gave
// one, else the play command's own, $XDG_DATA_HOME/brumvel. That one is
// made on its first use, whole or not at all, with drive C as Wine makes
// it: "dosdevices/c:" a relative link to "drive_c". A prefix that exists
// is used as it is and never changed.
struct PlayPrefix {
    std::string path;    // absolute; empty when there is none (no HOME)
    bool given = false;  // the user's: WINEPREFIX or ~/.wine
    bool made = false;   // made by this run
};
bool choose_prefix(const std::string& here, PlayPrefix& prefix, std::string& error);

// The drives of the prefix's table that lead to a directory, in letter
// order, Z: left out: DOSBox keeps that letter for a drive of its own.
std::vector<Drive> dosbox_drives(const std::string& prefix);

// The drive of a letter among drives; null when there is none.
const Drive* find_drive(const std::vector<Drive>& drives, char letter);

// "\GAMES\BRUMVEL", or "\" for the root.
std::string dos_directory(const DosPlace& place);

// DOSBox knows a host name by itself only when it is a DOS name (at most
// eight characters, a dot and three more, of those DOS allows, in ASCII)
// and no other name in its directory differs from it only in case; any
// other name it shows under a made-up short name. Says why DOSBox cannot
// reach the place below root by its names; empty when it can.
std::string unreachable_in_dosbox(const std::string& root, const DosPlace& place);

// The first letter from D: on that the prefix's table has no entry for;
// 0 when there is none.
char free_letter(const std::string& prefix);

// Wine runs a program in a directory only when it lies on a drive of the
// prefix; elsewhere it starts it in its own Windows directory. The shell
// line that makes a drive for the directory: Wine's own z: for the whole
// file system, or when z: is taken, the first free letter for the
// directory alone. Empty when no letter is left.
std::string wine_drive_line(const std::string& prefix, const std::string& directory);

} // namespace play
