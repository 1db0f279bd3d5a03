// Failure reporting shared by the whole utility library, and the library's
// stand-alone diagnostics helpers.
#pragma once

#include <cstdint>

// The failure hook: restores the screen, writes "\n  ERROR\t%s!\n" to
// standard error and ends the process with status 7. Defined by the
// launcher; every module of the library reports its failures through it.
[[noreturn]] void fatal_error(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Returns when pointer is not null; otherwise reports "Not enough memory
// «line module»" through fatal_error. Callers pass fixed numbers, not
// __LINE__: line and module are part of the message that scripts and
// users see, and stay the same whatever becomes of the source file.
void check_alloc(const void* pointer, std::uint32_t line, const char* module);

[[noreturn]] void report_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::uint32_t swap_bytes_32(std::uint32_t value);
std::uint16_t swap_bytes_16(std::uint16_t value);
void hex_dump(const void* data, std::uint16_t count);
