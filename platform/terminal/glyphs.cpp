// How each code page byte shows on the terminal: its own glyph where the
// locale has it, else a stand-in.
#include "screen_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "cp437.h"
#include "cp437_stand_ins.h"

namespace {

// Whether the locale can show a code point, one column wide.
bool displayable(char32_t code_point)
{
    if (code_point < 0x80) {
        return true;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    wchar_t character = static_cast<wchar_t>(code_point);
    // wcwidth gives -1 for a character the locale cannot print and 2 for a wide one, which would
    // shift the rest of the row; wcrtomb fails where the encoding has no bytes for it.
    return wcwidth(character) == 1 && std::wcrtomb(bytes, character, &state) != static_cast<std::size_t>(-1);
}

ScreenWriter::Glyph glyph_of(std::string_view bytes, bool alternate)
{
    ScreenWriter::Glyph glyph;
    glyph.size = static_cast<std::uint8_t>(std::min(bytes.size(), sizeof glyph.bytes));
    std::memcpy(glyph.bytes, bytes.data(), glyph.size);
    glyph.alternate = alternate;
    return glyph;
}

} // namespace

ScreenWriter::Glyphs glyphs_for(const TerminalCaps& caps)
{
    char line_drawing[128] = {};
    std::string_view pairs = caps[CAP_ACSC];
    // Pairs of a VT100 letter and the byte that draws it on this terminal; an odd last byte is
    // dropped, and letters without a pair stay 0.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        line_drawing[pairs[i] & 0x7F] = pairs[i + 1];
    }
    ScreenWriter::Glyphs glyphs;
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        char32_t glyph = cp437_glyph(b);
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        char letter = cp437_line_drawing(b);
        std::size_t n = displayable(glyph) ? std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state) : 0;
        if (n > 0 && n <= sizeof glyphs[b].bytes) {
            glyphs[b] = glyph_of({bytes, n}, false);
        } else if (letter != 0 && line_drawing[static_cast<unsigned char>(letter)] != 0 && caps.has(CAP_SMACS)) {
            // Byte 0xC4, for example, has letter q; without a pair for q, or without smacs, it
            // ends as the ASCII plus sign.
            glyphs[b] = glyph_of({&line_drawing[static_cast<unsigned char>(letter)], 1}, true);
        } else {
            char ascii = cp437_ascii(b);
            glyphs[b] = glyph_of({&ascii, 1}, false);
        }
    }
    return glyphs;
}
