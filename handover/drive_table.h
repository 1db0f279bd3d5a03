// The drive table: the host directory behind each DOS drive letter, laid
// out as Wine lays out its own, so that the emulated DOS, Wine and the DOS
// emulator that the play command starts all see the same drives.
//
// The table lives in a prefix directory: $WINEPREFIX when it is set and not
// empty, else $HOME/.wine when HOME is set and not empty; with neither there
// is no table and no drive. Its entries are "dosdevices/<letter>:", each a
// directory or a link to one. Beside them the state file (dos_state.h)
// keeps what DOS keeps for the whole machine.
//
// What fails for want of memory throws bad_alloc, whether the containers or
// the C library ran short: a table that cannot be read is not an empty one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace handover {

// The prefix as the environment names it, relative or not; empty when there
// is no drive table.
std::string drive_table_prefix();

// The process's directory, links resolved; empty when it has none (it was
// removed, or its path cannot be told).
std::string current_directory();

// The path with every link, "." and ".." resolved; nothing when it leads
// nowhere, with errno saying why.
std::optional<std::string> resolved_path(const std::string& path);

// A prefix made absolute against here, so that changing directory cannot
// move it. Empty when there is no table, or when a relative prefix has no
// directory to be taken from.
std::string absolute_prefix(const std::string& prefix, const std::string& here);

// Drive letters are ASCII in every locale, and so is the case of names.
inline bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The entry of a drive letter in the prefix's table, as a host path.
std::string drive_table_entry(const std::string& prefix, char letter);

// The letters, in upper case and in order, that the prefix's table has an
// entry for ("dosdevices/c:", in lower case as Wine names them), whether or
// not the entry leads anywhere.
std::string drive_table_letters(const std::string& prefix);

struct Drive {
    char letter;       // upper case
    std::string root;  // the host directory, links resolved
};

// The drives of the prefix's table whose entries lead to a directory, in
// letter order.
std::vector<Drive> drive_table_drives(const std::string& prefix);

// The table as one step of a program sees it, read once, so that all the
// step decides agrees with itself; a program run meanwhile may change the
// table, and the next step reads it again.
struct DriveTable {
    std::string prefix;        // empty: there is no table
    std::string letters;       // as drive_table_letters gives them
    std::vector<Drive> drives; // as drive_table_drives gives them

    // The drive of a letter; null when there is none.
    const Drive* drive(char letter) const;
};
DriveTable read_drive_table(const std::string& prefix);

// A directory in DOS terms: a drive and the names below its root, each as
// the host spells it.
struct DosPlace {
    char letter = 0;  // upper case; 0: on no drive
    std::vector<std::string> below;

    bool operator==(const DosPlace&) const = default;
};

// The place of a host directory (links resolved) on the drive that holds
// it. Where drives nest the deepest root wins: Wine's z: is the whole file
// system, and a directory on drive C is on z: too.
DosPlace place_on_drives(const std::vector<Drive>& drives, const std::string& directory);

} // namespace handover
