// The program on a terminal: the machine is powered on with the terminal
// console before main runs, since main's first steps read the BIOS data
// area. Nothing is allocated before power-on.
#include <malloc.h>

#include "pc.h"
#include "terminal_console.h"

namespace {

TerminalConsole console;

struct PowerOn {
    PowerOn()
    {
        // Freed small blocks go straight back to the heap rather than into
        // fast bins: the viewer frees a string and a node per line when it
        // closes, and millions of them left in the bins would all be merged
        // at the next large allocation, a tenth of a second after Esc on a
        // 64 MiB file.
        mallopt(M_MXFAST, 0);
        pc_power_on(console);
    }
} power_on;

} // namespace
