// The program on a terminal: the machine is powered on with the terminal
// console before main runs, since main's first steps read the BIOS data
// area. Nothing is allocated before power-on.
#include "pc.h"
#include "terminal_console.h"

namespace {

TerminalConsole console;

struct PowerOn {
    PowerOn() { pc_power_on(console); }
} power_on;

} // namespace
