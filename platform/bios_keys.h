// BIOS key codes as the keyboard service returns them: the scan code in
// the high byte, the character in the low byte. The separate cursor block
// has 0xE0 for a character; the numeric keypad with Num Lock off and the
// function keys have 0x00. Keys with a character come from the keyboard
// layout (us_keyboard.h).
#pragma once

#include <cstdint>

enum BiosKey : std::uint16_t {
    KEY_CTRL_BREAK = 0x0000,  // what the BIOS stores for Ctrl-Break
    KEY_CTRL_2 = 0x0300,      // Ctrl-@, the NUL character
    KEY_ESC = 0x011B,
    KEY_BACKSPACE = 0x0E08,
    KEY_TAB = 0x0F09,
    KEY_SHIFT_TAB = 0x0F00,
    KEY_ENTER = 0x1C0D,

    KEY_HOME = 0x47E0,
    KEY_UP = 0x48E0,
    KEY_PAGE_UP = 0x49E0,
    KEY_LEFT = 0x4BE0,
    KEY_RIGHT = 0x4DE0,
    KEY_END = 0x4FE0,
    KEY_DOWN = 0x50E0,
    KEY_PAGE_DOWN = 0x51E0,
    KEY_INSERT = 0x52E0,
    KEY_DELETE = 0x53E0,

    KEY_PAD_HOME = 0x4700,
    KEY_PAD_UP = 0x4800,
    KEY_PAD_PAGE_UP = 0x4900,
    KEY_PAD_LEFT = 0x4B00,
    KEY_PAD_CENTRE = 0x4C00,
    KEY_PAD_RIGHT = 0x4D00,
    KEY_PAD_END = 0x4F00,
    KEY_PAD_DOWN = 0x5000,
    KEY_PAD_PAGE_DOWN = 0x5100,
    KEY_PAD_INSERT = 0x5200,
    KEY_PAD_DELETE = 0x5300,
    KEY_PAD_ENTER = 0xE00D,
    KEY_PAD_SLASH = 0xE02F,
    KEY_PAD_STAR = 0x372A,
    KEY_PAD_MINUS = 0x4A2D,
    KEY_PAD_PLUS = 0x4E2B,

    KEY_F1 = 0x3B00,  // F1 to F10 follow in scan code order
    KEY_F10 = 0x4400,
    KEY_F11 = 0x8500,
    KEY_F12 = 0x8600,
};
