// The drive table: the host directory behind each DOS drive letter, laid
// out as Wine lays out its own, so that the emulated DOS, Wine and the DOS
// emulator that the play command starts all see the same drives.
//
// The table lives in a prefix directory: $WINEPREFIX when it is set and not
// empty, else $HOME/.wine when HOME is set and not empty; with neither there
// is no table and no drive. Its entries are "dosdevices/<letter>:", each a
// directory or a link to one. Beside them, "dos-state" keeps what DOS keeps
// for the whole machine (the current drive and directories); its first line
// is the host directory that is current.
#pragma once

#include <string>

// The prefix as the environment names it, relative or not; empty when there
// is no drive table.
std::string drive_table_prefix();

// Drive letters are ASCII in every locale, and so is the case of names.
inline bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The entry of a drive letter in the prefix's table, as a host path.
std::string drive_table_entry(const std::string& prefix, char letter);

// The letters, in upper case and in order, that the prefix's table has an
// entry for (whether or not the entry leads anywhere). Throws bad_alloc
// when memory is too short to list the table.
std::string drive_table_letters(const std::string& prefix);

// The state file beside the table.
std::string dos_state_path(const std::string& prefix);
