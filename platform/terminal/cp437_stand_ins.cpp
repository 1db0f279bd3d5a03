#include "cp437_stand_ins.h"

#include <string_view>

namespace {

// Line-drawing letters for 0xB0 to 0xDF: double lines become single ones,
// the shades the checkerboard, the half blocks the full block.
constexpr std::string_view box_line_drawing =
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl00000";
static_assert(box_line_drawing.size() == 0x30);

// ASCII for the bytes outside 0x20 to 0x7E, in two pieces: 0x00 to 0x1F,
// and 0x80 to 0xFF (0x7F, the house, is a caret).
constexpr std::string_view low_ascii = " @@****.#o#mf//*><|!PS_|^v><L-^v";
constexpr std::string_view high_ascii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|+++++|++++++"
    "+++++++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";
static_assert(low_ascii.size() == 0x20 && high_ascii.size() == 0x80);

} // namespace

char cp437_line_drawing(std::uint8_t byte)
{
    if (byte >= 0xB0 && byte <= 0xDF) {
        return box_line_drawing[byte - 0xB0];
    }
    switch (byte) {
    case 0x07: case 0xF9: case 0xFA: return '~'; // bullet
    case 0x9C: return '}';                       // pound sign
    case 0xE3: return '{';                       // pi
    case 0xF1: return 'g';                       // plus-minus
    case 0xF2: return 'z';                       // greater or equal
    case 0xF3: return 'y';                       // less or equal
    case 0xF8: return 'f';                       // degree
    default: return 0;
    }
}

char cp437_ascii(std::uint8_t byte)
{
    if (byte < 0x20) {
        return low_ascii[byte];
    }
    if (byte == 0x7F) {
        return '^';
    }
    return byte < 0x80 ? static_cast<char>(byte) : high_ascii[byte - 0x80];
}
