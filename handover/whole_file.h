// A file written whole or not at all, as the launcher keeps its state and
// the play command its caches and records: a temporary file beside it,
// written in full and synced, then renamed into place and its directory
// synced, so that a reader never sees half of it and nothing is taken for
// kept that is not on the disk. Temporary files that a writer killed with
// SIGKILL left beside it are removed by the next write.
#pragma once

#include <string>
#include <string_view>

namespace handover {

// Writes bytes as the file at path (its directory must exist), mode 0600.
// 0 once it is on the disk, else the errno of the call that failed; the
// file is then as it was. Signals are held while the temporary file and
// its name are made and while it is renamed, so that a handler that runs
// remove_unfinished_file() leaves nothing behind.
int write_whole_file(const std::string& path, std::string_view bytes);

// Whether entry is a temporary name that mkstemp or mkdtemp makes of name:
// name, a dot, and six letters or digits in place of "XXXXXX".
bool is_temporary_name(std::string_view entry, std::string_view name);

// Writes all of bytes to fd, again after a short write or an interrupted
// call. False when a call fails, errno then being that call's.
bool write_all(int fd, std::string_view bytes);

// Removes the temporary file of a write under way, if any. Async-signal-
// safe: for the action of a signal that ends the process.
void remove_unfinished_file();

} // namespace handover
