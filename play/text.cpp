/*
 * Small helpers that work on bytes and ASCII alone, without the locale, and return new strings
 * rather than views.
 */
#include "text.h"

#include <algorithm>
#include <cstdint>

namespace play {

std::string trimmed(std::string_view text)
{
    const char* blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return "";
    }
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find(separator, start), text.size());
        parts.emplace_back(text.substr(start, end - start));
        // Stepping past the separator ends the loop when it was the last byte: "a\n\nb\n" gives
        // "a", "" and "b", with no empty part at the end.
        start = end + 1;
    }
    return parts;
}

std::string ascii_lower(std::string text)
{
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

std::string hash_name(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : bytes) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed, and
        // the hash would differ between platforms.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int digit = 15; digit >= 0; --digit, hash >>= 4) {
        text[static_cast<std::size_t>(digit)] = DIGITS[hash & 0xF];
    }
    return text;
}

} // namespace play
