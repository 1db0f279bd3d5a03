#include <cstdint>
#include <iconv.h>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "cp437.h"
#include "cp437_stand_ins.h"

namespace {

// Bytes in the C library's own conversion from the encoding.
std::u32string library_decoded(const char* encoding, std::string bytes)
{
    iconv_t convert = iconv_open("UTF-32LE", encoding);
    EXPECT_NE(convert, reinterpret_cast<iconv_t>(-1));
    unsigned char out[64] = {};
    char* in_at = bytes.data();
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = bytes.size(), out_left = sizeof out;
    EXPECT_NE(iconv(convert, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1)) << bytes;
    iconv_close(convert);
    std::u32string text;
    for (std::size_t at = 0; at + 4 <= sizeof out - out_left; at += 4) {
        text += static_cast<char32_t>(out[at] | out[at + 1] << 8 | out[at + 2] << 16 | out[at + 3] << 24);
    }
    return text;
}

// The C library's own table of the code page, for the bytes it defines as
// characters (0x20 to 0x7E and 0x80 to 0xFF; it gives the rest as controls).
char32_t library_glyph(std::uint8_t byte)
{
    return library_decoded("IBM437", std::string(1, static_cast<char>(byte)))[0];
}

TEST(CodePage437, CharactersAreThoseOfTheCodePage)
{
    for (int byte = 0x20; byte < 0x100; ++byte) {
        if (byte != 0x7F) {
            EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(byte)), library_glyph(static_cast<std::uint8_t>(byte)))
                << std::hex << byte;
        }
    }
}

TEST(CodePage437, GlyphsInUtf8)
{
    for (int byte = 0; byte < 0x100; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(library_decoded("UTF-8", cp437_utf8(b)), std::u32string(1, cp437_glyph(b))) << std::hex << byte;
    }
}

TEST(CodePage437, ControlCodesShowAsTheirGlyphs)
{
    EXPECT_EQ(cp437_glyph(0x01), U'☺');
    EXPECT_EQ(cp437_glyph(0x03), U'♥');
    EXPECT_EQ(cp437_glyph(0x07), U'•');
    EXPECT_EQ(cp437_glyph(0x0D), U'♪');
    EXPECT_EQ(cp437_glyph(0x10), U'►');
    EXPECT_EQ(cp437_glyph(0x18), U'↑');
    EXPECT_EQ(cp437_glyph(0x1B), U'←');
    EXPECT_EQ(cp437_glyph(0x1F), U'▼');
    EXPECT_EQ(cp437_glyph(0x7F), U'⌂');
    // Every byte has a glyph of its own; only 0x00, the space and 0xFF are blank.
    std::set<char32_t> seen;
    for (int byte = 0; byte < 0x100; ++byte) {
        char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
        EXPECT_GE(glyph, U' ') << std::hex << byte;
        if (byte != 0x00 && byte != 0xFF) {
            EXPECT_TRUE(seen.insert(glyph).second) << std::hex << byte;
        }
    }
}

TEST(CodePage437, TypedCharactersMapBackToTheirBytes)
{
    for (int byte = 1; byte < 0x100; ++byte) {
        char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
        if (glyph >= 0x80) {
            EXPECT_EQ(cp437_byte(glyph), byte) << std::hex << byte;
        }
    }
    EXPECT_EQ(cp437_byte(U'A'), std::nullopt);
    EXPECT_EQ(cp437_byte(U'€'), std::nullopt);
}

TEST(CodePage437, StandInsForTerminalsWithoutTheGlyphs)
{
    // Corners, edges and crossings of both line weights take the line-drawing
    // piece of the same shape.
    struct Piece {
        std::uint8_t byte;
        char letter;
    };
    const Piece pieces[] = {
        {0xDA, 'l'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xD9, 'j'}, {0xC9, 'l'}, {0xBB, 'k'}, {0xC8, 'm'},
        {0xBC, 'j'}, {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xC5, 'n'}, {0xCE, 'n'},
        {0xC3, 't'}, {0xB4, 'u'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xCB, 'w'}, {0xB0, 'a'}, {0xDB, '0'},
    };
    for (const Piece& piece : pieces) {
        EXPECT_EQ(cp437_line_drawing(piece.byte), piece.letter) << std::hex << int(piece.byte);
    }
    EXPECT_EQ(cp437_line_drawing('A'), 0);
    EXPECT_EQ(cp437_line_drawing(0x82), 0);

    // Every byte has a printable ASCII stand-in, ASCII itself for ASCII.
    for (int byte = 0; byte < 0x100; ++byte) {
        char ascii = cp437_ascii(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << std::hex << byte;
        if (byte >= 0x20 && byte < 0x7F) {
            EXPECT_EQ(ascii, byte);
        }
    }
    EXPECT_EQ(cp437_ascii(0x82), 'e');
    EXPECT_EQ(cp437_ascii(0xAE), '<');
}

} // namespace
