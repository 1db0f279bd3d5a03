#include "key_decoder.h"

#include <algorithm>

#include "cp437.h"
#include "us_keyboard.h"

namespace {

// Keys without a character. The separate cursor block has 0xE0 in the low
// byte, the numeric keypad and the function keys 0x00.
enum : std::uint16_t {
    ESC = 0x011B,
    HOME = 0x47E0, UP = 0x48E0, PAGE_UP = 0x49E0, LEFT = 0x4BE0, RIGHT = 0x4DE0,
    END = 0x4FE0, DOWN = 0x50E0, PAGE_DOWN = 0x51E0, INSERT = 0x52E0, DELETE = 0x53E0,
    PAD_CENTRE = 0x4C00,
    F1 = 0x3B00, F6 = 0x4000, F11 = 0x8500, F12 = 0x8600,
    SHIFT_TAB = 0x0F00,
};

std::uint16_t function_key(int n) { return static_cast<std::uint16_t>(n <= 10 ? F1 + ((n - 1) << 8) : F11 + ((n - 11) << 8)); }

std::uint8_t scan_of(std::uint16_t code) { return static_cast<std::uint8_t>(code >> 8); }

// A byte below 0x80 typed on its own.
std::uint16_t byte_key(std::uint8_t byte)
{
    if (byte == 0x00) {
        return 0x0300; // Ctrl-@, as Ctrl-2 gives it
    }
    if (byte == 0x7F) {
        return 0x0E08; // the Backspace key of most terminals
    }
    std::uint16_t code = us_key_code(static_cast<char>(byte));
    if (byte >= 0x20 || scan_of(code) != 0) {
        return code; // characters, and BS, Tab, Enter (CR or LF) and Esc
    }
    // Ctrl with a letter or with \ ] 6 -: that key's scan code.
    static constexpr std::uint8_t punctuation[] = {0x2B, 0x1B, 0x07, 0x0C};
    std::uint8_t scan = byte <= 0x1A ? scan_of(us_key_code(static_cast<char>('a' + byte - 1)))
                                     : punctuation[byte - 0x1C];
    return static_cast<std::uint16_t>(scan << 8 | byte);
}

// Esc before a key is Alt with it: the key's scan code and no character,
// and for the digit row the codes of its own that the BIOS gives.
std::uint16_t alt_key(std::uint8_t byte)
{
    int scan = scan_of(byte_key(byte));
    if (scan >= 0x02 && scan <= 0x0D) {
        scan += 0x76;
    }
    return static_cast<std::uint16_t>(scan << 8);
}

// The final byte of a cursor or function key, in CSI and SS3 forms alike.
std::uint16_t cursor_key(std::uint8_t final)
{
    switch (final) {
    case 'A': return UP;
    case 'B': return DOWN;
    case 'C': return RIGHT;
    case 'D': return LEFT;
    case 'H': return HOME;
    case 'F': return END;
    case 'E': return PAD_CENTRE;
    case 'P': case 'Q': case 'R': case 'S': return function_key(final - 'P' + 1);
    default: return 0;
    }
}

// CSI n ~, the VT220 editing keypad and function keys (with rxvt's Home
// and End).
std::uint16_t tilde_key(int n)
{
    switch (n) {
    case 1: case 7: return HOME;
    case 2: return INSERT;
    case 3: return DELETE;
    case 4: case 8: return END;
    case 5: return PAGE_UP;
    case 6: return PAGE_DOWN;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    case 23: return F11;
    case 24: return F12;
    default: return 0;
    }
}

// SS3 with a keypad key, as a terminal in keypad application mode sends
// it: the digits stand for the keys with Num Lock off.
std::uint16_t keypad_key(std::uint8_t final)
{
    static constexpr std::uint16_t digits[] = {0x5200, 0x4F00, 0x5000, 0x5100, 0x4B00,
                                               0x4C00, 0x4D00, 0x4700, 0x4800, 0x4900};
    if (final >= 'p' && final <= 'y') {
        return digits[final - 'p'];
    }
    switch (final) {
    case 'n': return 0x5300; // . as Del
    case 'M': return 0xE00D; // Enter
    case 'o': return 0xE02F; // /
    case 'j': return 0x372A; // *
    case 'm': return 0x4A2D; // -
    case 'k': return 0x4E2B; // +
    case 'l': return us_key_code(',');
    case 'X': return us_key_code('=');
    default: return cursor_key(final);
    }
}

} // namespace

std::vector<std::uint16_t> KeyDecoder::feed(std::string_view bytes)
{
    std::vector<std::uint16_t> keys;
    for (char byte : bytes) {
        take(static_cast<std::uint8_t>(byte), keys);
    }
    return keys;
}

std::vector<std::uint16_t> KeyDecoder::expire()
{
    std::vector<std::uint16_t> keys;
    if (state_ == State::escape) {
        keys.push_back(ESC);
    }
    state_ = State::ground;
    return keys;
}

void KeyDecoder::take(std::uint8_t byte, std::vector<std::uint16_t>& keys)
{
    switch (state_) {
    case State::ground:
        if (byte == 0x1B) {
            state_ = State::escape;
        } else if (byte >= 0x80) {
            begin_utf8(byte);
        } else {
            keys.push_back(byte_key(byte));
        }
        break;
    case State::escape:
        escape(byte, keys);
        break;
    case State::csi:
    case State::ss3:
        sequence(byte, keys);
        break;
    case State::linux_function:
        state_ = State::ground;
        if (byte >= 'A' && byte <= 'E') {
            keys.push_back(function_key(byte - 'A' + 1));
        } else if (byte < 0x20 || byte > 0x7E) {
            take(byte, keys);
        }
        break;
    case State::utf8:
        utf8(byte, keys);
        break;
    }
}

void KeyDecoder::escape(std::uint8_t byte, std::vector<std::uint16_t>& keys)
{
    if (byte == '[') {
        begin_sequence(State::csi);
    } else if (byte == 'O') {
        begin_sequence(State::ss3);
    } else if (byte == 0x1B) {
        keys.push_back(ESC); // the first of two; the second may begin a sequence
    } else if (byte >= 0x80) {
        keys.push_back(ESC);
        state_ = State::ground;
        take(byte, keys);
    } else {
        keys.push_back(alt_key(byte));
        state_ = State::ground;
    }
}

void KeyDecoder::begin_sequence(State state)
{
    state_ = state;
    first_parameter_ = 0;
    in_first_parameter_ = true;
    foreign_ = false;
    empty_ = true;
}

void KeyDecoder::sequence(std::uint8_t byte, std::vector<std::uint16_t>& keys)
{
    if (byte == '[' && state_ == State::csi && empty_) {
        state_ = State::linux_function;
        return;
    }
    empty_ = false;
    if (byte >= '0' && byte <= '9') {
        if (in_first_parameter_) {
            first_parameter_ = std::min(first_parameter_ * 10 + (byte - '0'), 10000);
        }
    } else if (byte == ';' || byte == ':') {
        in_first_parameter_ = false;
    } else if (byte >= 0x20 && byte <= 0x3F) {
        foreign_ = true; // private markers and intermediate bytes
    } else if (byte >= 0x40 && byte <= 0x7E) {
        std::uint16_t key = foreign_ ? 0 : state_ == State::csi ? csi_key(byte) : keypad_key(byte);
        state_ = State::ground;
        if (key != 0) {
            keys.push_back(key);
        }
    } else {
        // Not part of a sequence: the one begun was cut short.
        state_ = State::ground;
        take(byte, keys);
    }
}

std::uint16_t KeyDecoder::csi_key(std::uint8_t final) const
{
    // Keys put a modifier after a first parameter of 1; a larger one makes
    // a report (the cursor position report ends in R, as F3 does).
    if (final != '~' && first_parameter_ > 1) {
        return 0;
    }
    switch (final) {
    case '~': return tilde_key(first_parameter_);
    case 'G': return PAD_CENTRE;
    case 'Z': return SHIFT_TAB;
    default: return cursor_key(final);
    }
}

void KeyDecoder::begin_utf8(std::uint8_t byte)
{
    if (byte >= 0xC2 && byte <= 0xDF) {
        code_point_ = byte & 0x1F;
        continuation_bytes_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        code_point_ = byte & 0x0F;
        continuation_bytes_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        code_point_ = byte & 0x07;
        continuation_bytes_ = 3;
    } else {
        return; // not the first byte of a character
    }
    state_ = State::utf8;
}

void KeyDecoder::utf8(std::uint8_t byte, std::vector<std::uint16_t>& keys)
{
    if ((byte & 0xC0) != 0x80) {
        state_ = State::ground;
        take(byte, keys);
        return;
    }
    code_point_ = code_point_ << 6 | (byte & 0x3F);
    if (--continuation_bytes_ > 0) {
        return;
    }
    state_ = State::ground;
    // A character of the code page arrives as typed with Alt and the keypad.
    if (std::optional<std::uint8_t> character = cp437_byte(code_point_)) {
        keys.push_back(*character);
    }
}
