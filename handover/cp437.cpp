/*
 * One table, indexed by byte, turns code page 437 into Unicode code points or UTF-8, and is
 * searched linearly for the way back.
 */
#include "cp437.h"

#include <string_view>

namespace {

constexpr std::u32string_view glyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// With 256 entries, no std::uint8_t index can fall outside the table.
static_assert(glyphs.size() == 256);

} // namespace

char32_t cp437_glyph(std::uint8_t byte) { return glyphs[byte]; }

std::optional<std::uint8_t> cp437_byte(char32_t code_point)
{
    // ASCII gets no byte here, not even letters the table holds, so callers must handle it
    // themselves.
    if (code_point < 0x80) {
        return std::nullopt;
    }
    for (int byte = 0; byte < 256; ++byte) {
        if (glyphs[byte] == code_point) {
            return static_cast<std::uint8_t>(byte);
        }
    }
    return std::nullopt;
}

std::string cp437_utf8(std::uint8_t byte)
{
    auto code_point = static_cast<std::uint32_t>(glyphs[byte]);
    auto continuation = [&](int shift) { return static_cast<char>(0x80 | ((code_point >> shift) & 0x3F)); };
    if (code_point < 0x80) {
        return std::string(1, static_cast<char>(code_point));
    }
    if (code_point < 0x800) {
        // For example, byte 0x82 is é, U+00E9, which gives C3 A9.
        return {static_cast<char>(0xC0 | code_point >> 6), continuation(0)};
    }
    // Three bytes are enough, as every glyph lies below U+10000.
    return {static_cast<char>(0xE0 | code_point >> 12), continuation(6), continuation(0)};
}
