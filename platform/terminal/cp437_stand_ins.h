// What the terminal shows for a byte of code page 437 (cp437.h) whose
// glyph its character set lacks.
#pragma once

#include <cstdint>

// Stand-ins where the terminal's character set lacks the glyph: the letter
// of the VT100 line-drawing set that comes closest (box drawing, shades,
// blocks and a few symbols), or 0; and a close ASCII character.
char cp437_line_drawing(std::uint8_t byte);
char cp437_ascii(std::uint8_t byte);
