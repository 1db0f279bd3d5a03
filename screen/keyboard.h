// The keyboard service: every key the program reads comes from here.
#pragma once

#include <cstdint>

// Waits for a key and removes it from the keyboard buffer: the scan code in
// the high byte, the character in the low byte. A Ctrl-Break ends the wait
// with 0x0000.
std::uint16_t read_key();
