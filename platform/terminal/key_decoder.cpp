#include "key_decoder.h"

#include <algorithm>

#include "bios_keys.h"
#include "cp437.h"
#include "us_keyboard.h"

namespace {

std::uint16_t function_key(int n)
{
    return static_cast<std::uint16_t>(n <= 10 ? KEY_F1 + ((n - 1) << 8) : KEY_F11 + ((n - 11) << 8));
}

std::uint8_t scan_of(std::uint16_t code) { return static_cast<std::uint8_t>(code >> 8); }

// A byte below 0x80 typed on its own.
std::uint16_t byte_key(std::uint8_t byte)
{
    if (byte == 0x00) {
        return KEY_CTRL_2;
    }
    if (byte == 0x7F) {
        return KEY_BACKSPACE; // the Backspace key of most terminals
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
    case 'A': return KEY_UP;
    case 'B': return KEY_DOWN;
    case 'C': return KEY_RIGHT;
    case 'D': return KEY_LEFT;
    case 'H': return KEY_HOME;
    case 'F': return KEY_END;
    case 'E': return KEY_PAD_CENTRE;
    case 'P': case 'Q': case 'R': case 'S': return function_key(final - 'P' + 1);
    default: return 0;
    }
}

// CSI n ~, the VT220 editing keypad and function keys (with rxvt's Home
// and End).
std::uint16_t tilde_key(int n)
{
    switch (n) {
    case 1: case 7: return KEY_HOME;
    case 2: return KEY_INSERT;
    case 3: return KEY_DELETE;
    case 4: case 8: return KEY_END;
    case 5: return KEY_PAGE_UP;
    case 6: return KEY_PAGE_DOWN;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    case 23: return KEY_F11;
    case 24: return KEY_F12;
    default: return 0;
    }
}

// SS3 with a keypad key, as a terminal in keypad application mode sends
// it: the digits stand for the keys with Num Lock off.
std::uint16_t keypad_key(std::uint8_t final)
{
    static constexpr std::uint16_t digits[] = {KEY_PAD_INSERT, KEY_PAD_END,    KEY_PAD_DOWN,  KEY_PAD_PAGE_DOWN,
                                               KEY_PAD_LEFT,   KEY_PAD_CENTRE, KEY_PAD_RIGHT, KEY_PAD_HOME,
                                               KEY_PAD_UP,     KEY_PAD_PAGE_UP};
    if (final >= 'p' && final <= 'y') {
        return digits[final - 'p'];
    }
    switch (final) {
    case 'n': return KEY_PAD_DELETE; // . as Del
    case 'M': return KEY_PAD_ENTER;
    case 'o': return KEY_PAD_SLASH;
    case 'j': return KEY_PAD_STAR;
    case 'm': return KEY_PAD_MINUS;
    case 'k': return KEY_PAD_PLUS;
    case 'l': return us_key_code(',');
    case 'X': return us_key_code('=');
    default: return cursor_key(final);
    }
}

} // namespace

void KeyDecoder::feed(std::string_view bytes, KeyQueue& keys)
{
    for (char byte : bytes) {
        take(static_cast<std::uint8_t>(byte), keys);
    }
}

void KeyDecoder::expire(KeyQueue& keys)
{
    if (state_ == State::escape) {
        keys.push(KEY_ESC);
    }
    state_ = State::ground;
}

void KeyDecoder::take(std::uint8_t byte, KeyQueue& keys)
{
    switch (state_) {
    case State::ground:
        if (byte == 0x1B) {
            state_ = State::escape;
        } else if (byte >= 0x80) {
            begin_utf8(byte);
        } else {
            keys.push(byte_key(byte));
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
            keys.push(function_key(byte - 'A' + 1));
        } else if (byte < 0x20 || byte > 0x7E) {
            take(byte, keys);
        }
        break;
    case State::utf8:
        utf8(byte, keys);
        break;
    }
}

void KeyDecoder::escape(std::uint8_t byte, KeyQueue& keys)
{
    if (byte == '[') {
        begin_sequence(State::csi);
    } else if (byte == 'O') {
        begin_sequence(State::ss3);
    } else if (byte == 0x1B) {
        keys.push(KEY_ESC); // the first of two; the second may begin a sequence
    } else if (byte >= 0x80) {
        keys.push(KEY_ESC);
        state_ = State::ground;
        take(byte, keys);
    } else {
        keys.push(alt_key(byte));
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

void KeyDecoder::sequence(std::uint8_t byte, KeyQueue& keys)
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
            keys.push(key);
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
    case 'G': return KEY_PAD_CENTRE;
    case 'Z': return KEY_SHIFT_TAB;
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

void KeyDecoder::utf8(std::uint8_t byte, KeyQueue& keys)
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
        keys.push(*character);
    }
}
