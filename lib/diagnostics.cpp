/*
 * Formats failure and warning messages for standard error, and holds small byte-order and dump
 * helpers. check_alloc ends through fatal_error, while report_fatal exits with status 1 by itself.
 */
#include "diagnostics.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos.h"

void check_alloc(const void* pointer, std::uint32_t line, const char* module)
{
    if (pointer != nullptr) {
        return;
    }
    fatal_error("%s \xAE%lu %s\xAF", dos_strerror(ENOMEM), static_cast<unsigned long>(line), module);
}

namespace {

// Text beyond 1023 bytes is cut before line_format wraps it. The caller starts and ends args.
void report(const char* format, const char* line_format, va_list args)
{
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    std::fprintf(stderr, line_format, message);
}

} // namespace

void report_fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    report(format, "\n  ERROR\a\t%s!\n", args);
    va_end(args);
    std::exit(1);
}

void report_warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    report(format, "\n  WARNING\t%s!\n", args);
    va_end(args);
}

// Each byte moves to its mirrored place: 0x11223344 becomes 0x44332211.
std::uint32_t swap_bytes_32(std::uint32_t value)
{
    return (value >> 24) | (value >> 8 & 0x0000FF00u) | (value << 8 & 0x00FF0000u) | (value << 24);
}

std::uint16_t swap_bytes_16(std::uint16_t value)
{
    // The shifts work in int, so 0x1234 gives 0x123412; the cast keeps 0x3412.
    return static_cast<std::uint16_t>(value >> 8 | value << 8);
}

// A count of zero prints one line end.
void hex_dump(const void* data, std::uint16_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::uint16_t i = 0; i < count; ++i) {
        if (i % 16 == 0) {
            std::printf("\n");
        }
        std::printf("%02x ", bytes[i]);
    }
    std::printf("\n");
}
