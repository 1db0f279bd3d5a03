/*
 * Puts a handler on vector 0x1B that only sets a flag, and keeps the former vector in
 * g_saved_break_vector, which is non-null just while the guard is installed.
 */
#include "break_guard.h"

#include <cstdlib>

std::atomic<std::uint8_t> g_break_pressed{0};
InterruptVector g_saved_break_vector{0, 0};

void break_handler() { g_break_pressed = 1; }

void install_break_guard()
{
    if (!is_null(g_saved_break_vector)) {
        return;
    }
    g_saved_break_vector = dos_get_vector(0x1B);
    // A null vector means that whoever started us wants Ctrl-Break ignored.
    if (is_null(g_saved_break_vector)) {
        return;
    }
    dos_set_vector(0x1B, {dos_code_selector(), reinterpret_cast<std::uintptr_t>(&break_handler)});
    std::atexit(remove_break_guard);
}

void remove_break_guard()
{
    if (!is_null(g_saved_break_vector)) {
        dos_set_vector(0x1B, g_saved_break_vector);
        // Makes a second removal, such as the one at exit, do nothing.
        g_saved_break_vector = {0, 0};
    }
}
