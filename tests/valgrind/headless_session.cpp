// One whole session on the headless console, for memcheck: the fault
// tests' session, keys and all. Run it in a directory holding the two
// files; it ends as the launcher does, with E's status 0.
#include "headless_console.h"
#include "pc.h"
#include "session_fixture.h"

int launcher_main();

int main()
{
    static HeadlessConsole console(80, 25);
    for (std::uint16_t code : session::headless_keys()) {
        console.script.push_back(HeadlessConsole::key(code));
    }
    pc_power_on(console);
    return launcher_main();
}
