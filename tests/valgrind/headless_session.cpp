// One whole session on the headless console, for memcheck: the menu, both
// files with paging, Esc from each, and E. Run it in a directory holding
// the two files; it ends as the launcher does, with E's status 0.
#include "headless_console.h"
#include "pc.h"

int launcher_main();

int main()
{
    static HeadlessConsole console(80, 25);
    constexpr std::uint16_t R = 0x1352, B = 0x3062, E = 0x1265, ESC = 0x011B;
    constexpr std::uint16_t UP = 0x48E0, DOWN = 0x50E0, PGUP = 0x49E0, PGDN = 0x51E0;
    console.type({R, PGDN, PGDN, DOWN, PGUP, UP, ESC, B, PGDN, DOWN, ESC, E});
    pc_power_on(console);
    return launcher_main();
}
