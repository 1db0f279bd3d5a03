#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "message.h"
#include "message.h"

namespace {

using namespace play;
using namespace std::string_literals;

// Printable UTF-8 as it is; every control character and every byte that
// is no part of a UTF-8 character escaped.
TEST(PlayMessage, EscapedBytesCannotActOnTheTerminal)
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
        EXPECT_EQ(escaped(c.bytes), c.shown);
    }
}

} // namespace

// The command's own words stand as written; every value given as a string
// is escaped, however it is held, and a message composed once is not
// escaped again.
TEST(PlayMessage, OnlyValuesFromOutsideAreEscaped)
{
    std::string path = "/cd/\x1b[2J";
    std::string_view view = "tab\there";
    const char* c_string = "bell\a";
    Message inner("cannot read ", path);
    EXPECT_EQ(inner.text(), "cannot read /cd/\\x1b[2J");
    Message outer(inner, ": ", view, ", ", c_string, ", drive ", 'C', ", errorlevel ", 3, " of ", 255u);
    EXPECT_EQ(outer.text(), "cannot read /cd/\\x1b[2J: tab\\there, bell\\x07, drive C, errorlevel 3 of 255");
    outer += "; again ";
    outer += std::string("\r");
    EXPECT_EQ(outer.text().substr(outer.text().size() - 10), "; again \\r");
    EXPECT_EQ(Message("gone: ", cause(ENOENT)).text(), "gone: No such file or directory");
}
