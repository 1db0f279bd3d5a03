// Code page 437, the character set of the PC's text modes, as the screen
// shows it: the launcher's on a terminal, and a DOS program's last screen
// that the play command shows with its failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The Unicode glyph of a byte as a DOS screen shows it: the control codes
// 0x01 to 0x1F and 0x7F are graphic characters (the smiley, the arrows, the
// house); 0x00 and 0xFF show as blanks.
char32_t cp437_glyph(std::uint8_t byte);

// The byte whose glyph is the given non-ASCII code point, if there is one.
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

// The glyph in UTF-8.
std::string cp437_utf8(std::uint8_t byte);
