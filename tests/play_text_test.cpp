#include <string>

#include <gtest/gtest.h>

#include "text.h"

namespace {

using namespace play;
using namespace std::string_literals;

// Printable UTF-8 as it is; every control character and every byte that
// is no part of a UTF-8 character escaped.
TEST(PlayText, ShownBytesCannotActOnTheTerminal)
{
    struct Case {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"C:\\GAMES\\BRUMVEL", "C:\\GAMES\\BRUMVEL"},
        {"dr\xC3\xAEve \xE2\x82\xAC \xF0\x9F\x90\xB8", "dr\xC3\xAEve \xE2\x82\xAC \xF0\x9F\x90\xB8"},
        {"a\x1b[31mb\x7f", "a\\x1b[31mb\\x7f"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"line\r\nnext\ttab\0end"s, "line\\r\\nnext\\ttab\\0end"},
        {"\xC2\x9B" "31m \xC2\xA0", "\\xc2\\x9b31m \xC2\xA0"},            // C1 CSI escaped, a no-break space kept
        {"\xC0\xAF \xE0\x80\xAF \xED\xA0\x80", "\\xc0\\xaf \\xe0\\x80\\xaf \\xed\\xa0\\x80"},  // overlong, surrogate
        {"\xF4\x90\x80\x80 \xE2\x82", "\\xf4\\x90\\x80\\x80 \\xe2\\x82"},  // past U+10FFFF, cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(c.bytes), c.shown);
    }
}

} // namespace
