/*
 * Formats into the local buffer first; the length returned decides whether a second pass into a
 * heap buffer is needed.
 */
#include "formatted_text.h"

#include <cstdio>
#include <new>

#include "diagnostics.h"

FormattedText::FormattedText(std::uint32_t line, const char* module, const char* format,
                             va_list args)
    : text(nullptr), length(0), heap(nullptr)
{
    va_list again;
    // The first pass uses up args, so the second needs its own copy.
    va_copy(again, args);
    int needed = std::vsnprintf(local, sizeof local, format, args);
    if (needed >= 0) {
        length = static_cast<std::uint32_t>(needed);
        // 1023 characters still fit beside the terminator; 1024 do not.
        if (length < sizeof local) {
            text = local;
        } else {
            heap = new (std::nothrow) char[length + 1];
            check_alloc(heap, line, module);
            std::vsnprintf(heap, length + 1, format, again);
            text = heap;
        }
    }
    va_end(again);
}

FormattedText::~FormattedText() { delete[] heap; }
