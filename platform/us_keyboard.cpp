/*
 * Turns a character into a 16-bit key code by finding it in tables of key rows, where its position
 * in the row gives the scan code.
 */
#include "us_keyboard.h"

#include <iterator>

std::uint16_t us_key_code(char character)
{
    // Scan codes of the US keyboard, by the unshifted and shifted character.
    static const char* const rows[][2] = {
        {"\x1b", "\x1b"}, {"1234567890-=", "!@#$%^&*()_+"}, {"\b\tqwertyuiop[]\r", "\b\tQWERTYUIOP{}\r"},
        {"", ""}, {"asdfghjkl;'`", "ASDFGHJKL:\"~"}, {"", ""}, {"\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    static const int first_scan[] = {0x01, 0x02, 0x0E, 0, 0x1E, 0, 0x2B};
    unsigned char c = static_cast<unsigned char>(character);
    if (c == ' ') {
        return 0x3920;
    }
    // A line feed is looked up as Enter, so both give 0x1C0D.
    if (c == '\n') {
        c = '\r';
    }
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        for (const char* set : rows[r]) {
            for (int i = 0; set[i]; ++i) {
                if (static_cast<unsigned char>(set[i]) == c) {
                    // 'q' is at index 2 of the row that starts at 0x0E, which makes 0x10 and the
                    // code 0x1071.
                    return static_cast<std::uint16_t>((first_scan[r] + i) << 8 | c);
                }
            }
        }
    }
    return c;
}
