// A program that does nothing, built twice: linked with Xlib and XRandR, as
// the play command is for what it asks the X server (play/x_display.cpp),
// and linked with neither. bench/play.py times the start of each, side by
// side: the difference is what those libraries cost every start of the
// play command, before it asks anything.
#if LINK_X
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#endif

int main(int argc, char**)
{
#if LINK_X
    // Never taken, but the linker cannot know: the libraries stay needed.
    if (argc < 0) {
        Display* display = XOpenDisplay(nullptr);
        int events = 0, errors = 0;
        return XRRQueryExtension(display, &events, &errors);
    }
#else
    (void)argc;
#endif
    return 0;
}
