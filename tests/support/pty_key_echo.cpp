// A program for the end-to-end tests of the terminal console: it shows the
// code of every key it reads on the top row, numbered, so that a test can
// see how the terminal's keys were decoded. Ctrl-C is Ctrl-Break, as in
// the launcher; the key q ends it.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics.h"
#include "dos.h"
#include "pc.h"

void fatal_error(const char* format, ...)
{
    pc_release_display();
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::exit(7);
}

namespace {

void on_break() {}

void show(const char* text)
{
    std::uint8_t* cell = pc_linear(VIDEO_MEMORY);
    for (int column = 0; column < pc_columns(); ++column) {
        cell[2 * column] = *text != '\0' ? static_cast<std::uint8_t>(*text++) : ' ';
    }
}

} // namespace

int main()
{
    dos_set_vector(0x1B, {dos_code_selector(), reinterpret_cast<std::uintptr_t>(&on_break)});
    show("ready");
    for (int count = 1;; ++count) {
        std::uint16_t code = bios_read_key();
        if (code == 0x1071) {
            pc_release_display();
            return 0;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%d %04X", count, code);
        show(text);
    }
}
