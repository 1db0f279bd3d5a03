#include "keyboard.h"

#include "pc.h"

std::uint16_t read_key()
{
    // Interrupt 16h, function 10h: the extended read keeps the 0xE0 of the
    // separate cursor block, so it and the numeric keypad differ.
    return bios_read_key();
}
