/*
 * Makes outside bytes fit for a terminal and prints messages line by line on standard error.
 * Escaping and the UTF-8 check share one decoder, which measures the character at the front of a
 * view; the callers then drop that many bytes and go on.
 */
#include "message.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace play {

namespace {

std::string escaped_byte(unsigned char byte)
{
    switch (byte) {
    case '\0': return "\\0";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: {
        // Four characters and the NUL: byte 0x1B becomes "\x1b".
        char text[5];
        std::snprintf(text, sizeof text, "\\x%02x", byte);
        return text;
    }
    }
}

// The length of the UTF-8 character at the start of bytes, 0 when none
// starts there: a lead byte, its continuation bytes, and no overlong form,
// surrogate or code point past U+10FFFF.
std::size_t utf8_length(std::string_view bytes)
{
    // The first byte is read without a size check, so callers must not pass an empty view; both
    // loops test for that.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    std::size_t length;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads 0xC0 and 0xC1 are left out, as they could only begin overlong forms of ASCII.
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    if (length > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // The lead alone does not settle these limits. After E0 a second byte below A0 would be
    // overlong, after F0 one below 90; ED A0 begins the surrogates, and F4 90 lies past U+10FFFF.
    unsigned char second = length > 1 ? byte(1) : 0;
    bool overlong = (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90);
    bool beyond = (lead == 0xED && second >= 0xA0) || (lead == 0xF4 && second >= 0x90);
    return overlong || beyond ? 0 : length;
}

} // namespace

bool is_utf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        std::size_t length = utf8_length(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

std::string escaped(std::string_view bytes)
{
    std::string text;
    while (!bytes.empty()) {
        std::size_t length = utf8_length(bytes);
        auto first = static_cast<unsigned char>(bytes[0]);
        bool control = first < 0x20 || first == 0x7F;
        // U+0080 to U+009F: a terminal may take them as C1 controls.
        bool c1 = length == 2 && first == 0xC2 && static_cast<unsigned char>(bytes[1]) < 0xA0;
        // A bad byte is dropped alone, so reading resumes at the very next one: E2 82 41 becomes
        // "\xe2\x82A", and the letter survives.
        if (length == 0 || control) {
            text += escaped_byte(first);
            length = 1;
        } else if (c1) {
            // Both bytes are shown and length stays 2: U+009B, stored as C2 9B, becomes
            // "\xc2\x9b".
            text += escaped_byte(first) + escaped_byte(static_cast<unsigned char>(bytes[1]));
        } else {
            text.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

Message cause(int error) { return Message(std::strerror(error)); }

void tell(const Message& message)
{
    std::string_view text = message.text();
    // With <= an empty last line gets its turn too, so an empty message still prints the prefix.
    // Otherwise end + 1 passes the size after the last line and ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        std::fprintf(stderr, "%s%.*s\n", line.starts_with("  ") ? "" : "brumvel-play: ", static_cast<int>(line.size()),
                     line.data());
        start = end + 1;
    }
}

} // namespace play
