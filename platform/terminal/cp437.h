// Code page 437, the character set of the PC's text modes, as a terminal
// shows it.
#pragma once

#include <cstdint>
#include <optional>

// The Unicode glyph of a byte as a DOS screen shows it: the control codes
// 0x01 to 0x1F and 0x7F are graphic characters (the smiley, the arrows, the
// house); 0x00 and 0xFF show as blanks.
char32_t cp437_glyph(std::uint8_t byte);

// The byte whose glyph is the given non-ASCII code point, if there is one.
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

// Stand-ins where the terminal's character set lacks the glyph: the letter
// of the VT100 line-drawing set that comes closest (box drawing, shades,
// blocks and a few symbols), or 0; and a close ASCII character.
char cp437_line_drawing(std::uint8_t byte);
char cp437_ascii(std::uint8_t byte);
