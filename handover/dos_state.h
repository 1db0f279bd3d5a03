// The state file: what DOS keeps for the whole machine (the current drive
// and each drive's current directory), kept beside the drive table so that
// it outlasts the launcher, and read by whoever started it. The launcher's
// DOS layer writes it; the play command and a later launcher read it.
//
// Its text is lines, each ended by a line end. The first is the host
// directory that is current, for a shell: `head -n 1` gives it. Each line
// after it is a drive's current directory as a DOS path, "C:\GAMES\BRUMVEL"
// or "C:\" for the root, one line a drive, the current drive's first when
// one is current; a status 3 of the launcher always leaves one current.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "drive_table.h"

namespace handover {

// The state file beside the prefix's table.
std::string state_file_path(const std::string& prefix);

// The largest state file there can be: the host directory and a DOS path
// for each drive, none longer than a host path.
inline constexpr std::size_t STATE_FILE_LIMIT = 27 * (PATH_MAX + 4);

struct DosState {
    std::string host_directory;   // absolute
    std::vector<DosPlace> drives;  // the current drive's first, when one is
};

// Whether a name can be a component of a DOS path: not empty, neither "."
// nor "..", and without a control character or a separator ("\" or "/").
// DOS names hold none of those; a line end would also end a line of the
// state file.
bool is_dos_component(std::string_view name);

// Whether the state file's first line can hold a host directory: an
// absolute path without a line end, which a shell's line would end early.
bool is_state_host_directory(std::string_view directory);

// "C:\GAMES\BRUMVEL", or "C:\" for the root.
std::string dos_path(char letter, const std::vector<std::string>& below);

// The text of the state file. Each drive's names must be DOS components
// and the host directory one that the first line holds; empty when they
// are not, for a state that the file cannot hold.
std::string compose_state(const DosState& state);

// A state file's text read back. False when it is not one that
// compose_state makes: a line not ended, a first line that is no absolute
// host directory, a later line that is no DOS path (upper-case drive
// letter, colon, backslash, then DOS components between backslashes,
// the last one possibly followed by a backslash), or a drive given twice.
// Empty lines hold nothing and are passed over.
bool parse_state(std::string_view text, DosState& state);

} // namespace handover
