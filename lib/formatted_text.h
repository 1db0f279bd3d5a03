// printf-style text for the printf operations of the file classes. It is
// formatted into a 1024-byte buffer of its own when it fits and into a heap
// buffer of the size needed when it does not, so nothing is ever cut off.
#pragma once

#include <cstdarg>
#include <cstdint>

struct FormattedText {
    // line and module name the caller for the report of a failed heap
    // allocation.
    FormattedText(std::uint32_t line, const char* module, const char* format, va_list args);
    ~FormattedText();
    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;

    const char* text;  // null when the values cannot be formatted
    std::uint32_t length;
    char* heap;
    char local[1024];
};
