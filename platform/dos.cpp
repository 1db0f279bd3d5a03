/*
 * Formats failure causes into one static buffer that later failures overwrite, and routes
 * character output to the bell or stdout.
 */
#include "dos.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "dos_files.h"
#include "pc.h"

namespace {

// Fixed storage, so that saying why allocates nothing.
char failure[PATH_MAX + 64];

} // namespace

void dos_files::set_failure(const char* format, const std::string& subject)
{
    // Text too long for the buffer is cut, still null-terminated.
    std::snprintf(failure, sizeof failure, format, subject.c_str());
}

// The pointer stays valid, but its text changes with the next set_failure.
const char* dos_failure() { return failure; }

void dos_character_output(std::uint8_t character)
{
    if (character == 0x07) {
        pc_console().bell();
    } else {
        std::fputc(character, stdout);
    }
}

const char* dos_strerror(int error)
{
    return error == ENOMEM ? "Not enough memory" : std::strerror(error);
}
