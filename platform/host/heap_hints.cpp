/*
 * Forwards each hint to the callbacks last registered, and drops it where the callback is null.
 */
#include "heap_hints.h"

#include <sys/stat.h>

namespace {

// Constant-initialized, so that a registration made by another file's static initializer is not
// overwritten later.
HeapHints registered{nullptr, nullptr};

} // namespace

void heap_hints_register(HeapHints hints) { registered = hints; }

void heap_hint_file(int fd)
{
    struct stat status;
    if (registered.file != nullptr && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        registered.file(fd, static_cast<std::uint64_t>(status.st_size));
    }
}

void heap_hint_waiting()
{
    if (registered.waiting != nullptr) {
        registered.waiting();
    }
}
