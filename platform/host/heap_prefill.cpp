/*
 * Passes a regular file's size to the one registered hook.
 */
#include "heap_prefill.h"

#include <sys/stat.h>

namespace {

// Constant-initialized, so a registration made by another file's static initializer survives.
HeapPrefill registered = nullptr;

} // namespace

void heap_prefill_register(HeapPrefill prefill) { registered = prefill; }

void heap_prefill_for_file(int fd)
{
    struct stat status;
    if (registered != nullptr && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        registered(fd, static_cast<std::uint64_t>(status.st_size));
    }
}
