// The file services: fopen's modes on DOS names, and stat.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_files.h"
#include "dos_lookup.h"
#include "heap_hints.h"

namespace dos_files {

namespace {

// What fopen makes of a mode: the flags of the open, the mode of the stream
// on it, and whether DOS's text mode translates its reads. Text mode
// translates reading only: what the program writes is a file of this host,
// with its line ends.
struct OpenMode {
    int flags;
    const char* stream;
    bool text;
};

bool parse_mode(const char* mode, OpenMode& parsed)
{
    bool update = std::strchr(mode, '+') != nullptr;
    bool binary = std::strchr(mode, 'b') != nullptr;
    switch (mode[0]) {
    case 'r':
        parsed = {update ? O_RDWR : O_RDONLY, update ? "r+" : "r", !update && !binary};
        return true;
    case 'w':
        parsed = {(update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC, update ? "w+" : "w", false};
        return true;
    case 'a':
        parsed = {(update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND, update ? "a+" : "a", false};
        return true;
    default:
        return false;
    }
}

std::FILE* open_resolved(const char* name, const char* mode)
{
    OpenMode parsed;
    if (!parse_mode(mode, parsed)) {
        errno = EINVAL;
        return nullptr;
    }
    Resolved resolved = resolve(name);
    if (!resolved.ok) {
        errno = ENOENT;
        return nullptr;
    }
    int fd = handover::open_dos_file(resolved.path, parsed.flags);
    if (fd < 0) {
        return nullptr;
    }
    if (parsed.flags == O_RDONLY) {
        heap_hint_file(fd);
    }
    std::FILE* stream = fdopen(fd, parsed.stream);
    if (stream == nullptr) {
        int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return parsed.text ? open_text_reader(stream) : stream;
}

} // namespace

} // namespace dos_files

using namespace dos_files;

std::FILE* dos_fopen(const char* name, const char* mode)
{
    return without_throwing<std::FILE*>(nullptr, [&] { return open_resolved(name, mode); });
}

int dos_stat(const char* name, struct stat* status)
{
    return without_throwing(-1, [&] {
        Resolved resolved = resolve(name);
        if (!resolved.ok) {
            errno = ENOENT;
            return -1;
        }
        return ::stat(resolved.path.c_str(), status);
    });
}
