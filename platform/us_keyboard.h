#pragma once

#include <cstdint>

// The BIOS key code of a character typed on a US keyboard: the scan code of
// its key in the high byte and the character in the low byte. Characters
// without a key of their own (control codes other than BS, TAB, CR and Esc,
// and bytes above 0x7E) come with scan code 0.
std::uint16_t us_key_code(char character);
