// Descriptors of the process's own, kept off the standard streams' numbers.
#pragma once

namespace handover {

// fd, or a copy of it above standard error (closed on exec) when it took
// the number of a standard stream that the parent left closed: whatever
// the process or its children write to that stream would land in the
// file. The copy failing gives -1, with errno as dup set it; fd is closed
// either way.
int above_standard_streams(int fd);

} // namespace handover
