// The install record: the file brumvel.dir in the root of drive C, by which
// the launcher knows that a game is installed and where. It holds the
// game's DOS directory ("C:\GAMES\BRUMVEL") and NULs up to 67 bytes. The
// launcher reads it in DOS's text mode (carriage returns dropped, a byte
// 0x1A the end) and takes it only when 67 bytes come, the first an
// upper-case drive letter and the second a colon, with a NUL among them
// that ends the path, and when the path names a directory it can enter.
// Otherwise it ignores the record and shows its menu.
//
// The writer makes records for installers that leave none; the reader
// tells which directory a record that the launcher will find leads to.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drive_table.h"

namespace handover {

inline constexpr std::size_t INSTALL_RECORD_SIZE = 67;
inline constexpr char INSTALL_RECORD_NAME[] = "brumvel.dir";

// The record of an absolute DOS directory: an upper-case drive letter, a
// colon and a backslash ("C:\" is the root), then DOS components
// (is_dos_component) between backslashes, with room left for the NUL.
// Nothing for any other text, which the launcher would not take, or would
// take for another directory.
std::optional<std::string> compose_install_record(std::string_view directory);

// Writes the record of directory in drive C's root (a host directory),
// whole or not at all (whole_file.h), under the name the launcher finds
// first: a record there in another case is replaced. 0 once it is on the
// disk; EINVAL for a directory that compose_install_record refuses; else
// the errno of the write.
int write_install_record(const std::string& drive_c_root, std::string_view directory);

// The DOS path in the record in drive C's root (the text before the first
// NUL), found, read and checked as the launcher finds, reads and checks it:
// the name in any case, a regular file only. Nothing when there is no
// record that the launcher could take, whatever the disk holds.
std::optional<std::string> read_install_record(const std::string& drive_c_root);

// The host directory that the launcher enters for a recorded path, on the
// drives of its table; current holds each drive's current directory as
// the launcher will find it (a drive left out is at its root), for a path
// relative to one ("C:GAMES"). Nothing when the launcher would not enter
// it: its drive is not in the table, a name DOS cannot hold is on the way,
// or it is no directory that may be entered.
std::optional<std::string> install_record_directory(const std::vector<Drive>& drives,
                                                     const std::vector<DosPlace>& current, std::string_view path);

} // namespace handover
