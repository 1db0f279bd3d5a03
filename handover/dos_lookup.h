// How the launcher's DOS layer finds a name on the host, and which files it
// opens. The play command looks up what the launcher will meet (its texts,
// the install record) by the same rules, so that both find the same file.
//
// "\" and "/" both separate; each component matches regardless of case,
// the exact spelling first; ".." at a drive's root stays there. Only a
// regular file on a disk is opened: nothing else can be read as a DOS file
// without waiting or lying about its size.
//
// What fails for want of memory throws bad_alloc, as in drive_table.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace handover {

// DOS folds the case of names in ASCII only, whatever the locale says of
// the other bytes.
bool same_dos_name(std::string_view a, std::string_view b);

// Walks the text of a DOS path from the names in below. A ".." with nothing
// left to climb stays put on a drive and is kept in a host name. False for
// a name that DOS could not hold (is_dos_component).
bool walk_dos_path(const std::string& text, std::vector<std::string>& below, bool on_drive);

// The entry of directory that a DOS component names: its own spelling when
// that exists, else the first entry equal to it regardless of case, else
// the component as given (a file about to be made).
std::string dos_entry(const std::string& directory, const std::string& component);

// The host path of the names below root, each replaced by the entry that
// it names there, so that below ends in the host's spelling. "." when both
// are empty.
std::string dos_host_path(const std::string& root, std::vector<std::string>& below);

// Opens a host file as DOS could open one: a regular file (links followed)
// that is not on one of the kernel's own file systems. Anything else fails
// with EACCES, before the open when it can be told, so that none waits.
int open_dos_file(const std::string& path, int flags);

} // namespace handover
