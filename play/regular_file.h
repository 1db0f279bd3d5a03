// Files from outside read safely: only a regular file is opened for
// reading, never a FIFO, a device or a directory, so that nothing can
// block or run on without end, and never more of it than a limit.
#pragma once

#include <cstddef>
#include <string>

#include "result.h"

namespace play {

// A regular file opened for reading, its descriptor closed on exec.
Result<int> open_regular_file(const std::string& path);

// A whole regular file of at most limit bytes.
Result<std::string> read_regular_file(const std::string& path, std::size_t limit);

} // namespace play
