// A program for the end-to-end tests of the terminal console: it shows the
// code of every key it reads on the top row, numbered, so that a test can
// see how the terminal's keys were decoded. Ctrl-C is Ctrl-Break, as in
// the launcher; the key q ends it.
#include <cstdio>

#include "dos.h"
#include "pc.h"
#include "us_keyboard.h"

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
        if (code == us_key_code('q')) {
            pc_release_display();
            return 0;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%d %04X", count, code);
        show(text);
    }
}
