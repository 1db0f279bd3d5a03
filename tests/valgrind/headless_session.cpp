// One whole session on the headless console, for memcheck: the menu, both
// files with paging, Esc from each, and E. Run it in a directory holding
// the two files; it ends as the launcher does, with E's status 0.
#include "bios_keys.h"
#include "headless_console.h"
#include "pc.h"
#include "us_keyboard.h"

int launcher_main();

int main()
{
    static HeadlessConsole console(80, 25);
    console.type({us_key_code('R'), KEY_PAGE_DOWN, KEY_PAGE_DOWN, KEY_DOWN, KEY_PAGE_UP, KEY_UP, KEY_ESC,
                  us_key_code('b'), KEY_PAGE_DOWN, KEY_DOWN, KEY_ESC, us_key_code('e')});
    pc_power_on(console);
    return launcher_main();
}
