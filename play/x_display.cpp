/*
 * Reads the facts about the player's screen over one connection that is opened and closed within
 * read_display. The handlers it installs report through two variables of this file, and any noted
 * error discards all the facts rather than some. Handlers and variables belong to the whole
 * process, so calls must not overlap.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace play {

namespace {

// Xlib ends the process on a lost connection unless told otherwise, and
// reports a failed request through a handler of the whole process: both
// are only noted here, and the facts then given up.
bool lost = false;
int errors = 0;

int note_error(Display*, XErrorEvent*)
{
    ++errors;
    return 0;
}

int note_lost(Display*)
{
    lost = true;
    return 0;
}

// Xlib calls this after note_lost returns; its default here would end the process, whereas this
// returns and lets read_display clean up.
void note_exit(Display*, void*) { lost = true; }

std::string rules_names(Display* display)
{
    // True asks only for an atom that exists, so None means that nobody on this server has named
    // the property.
    Atom atom = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (atom == None) {
        return "";
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    constexpr long LIMIT = 1024;  // in 32-bit units; the names are a few dozen bytes
    if (XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, LIMIT, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_STRING && format == 8 && data != nullptr) {
        // The length is given because the value holds several names, each ended by a zero byte; a
        // plain C string would stop after the first.
        value.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return value;
}

void monitor_size(Display* display, DisplayFacts& facts)
{
    int screen = DefaultScreen(display);
    // The whole screen's size comes first, so that each early return below leaves a usable answer.
    facts.width = DisplayWidth(display, screen);
    facts.height = DisplayHeight(display, screen);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 105) {
        return;
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors == nullptr) {
        return;
    }
    int chosen = 0;
    for (int index = 0; index < count; ++index) {
        if (monitors[index].primary) {
            chosen = index;
        }
    }
    if (count > 0 && monitors[chosen].width > 0 && monitors[chosen].height > 0) {
        facts.width = monitors[chosen].width;
        facts.height = monitors[chosen].height;
    }
    XRRFreeMonitors(monitors);
}

} // namespace

std::optional<DisplayFacts> read_display()
{
    lost = false;
    errors = 0;
    XIOErrorHandler previous_lost = XSetIOErrorHandler(note_lost);
    XErrorHandler previous_error = XSetErrorHandler(note_error);
    std::optional<DisplayFacts> facts;
    if (Display* display = XOpenDisplay(nullptr)) {
        XSetIOErrorExitHandler(display, note_exit, nullptr);
        DisplayFacts read;
        int opcode = 0, event = 0, error = 0;
        read.glx = XQueryExtension(display, "GLX", &opcode, &event, &error);
        monitor_size(display, read);
        read.xkb_rules_names = rules_names(display);
        // Errors arrive asynchronously. This waits until the server has handled every request, so
        // that errors is final when it is read below.
        XSync(display, False);
        if (!lost) {
            if (errors == 0) {
                facts = read;
            }
            XCloseDisplay(display);
        }
    }
    XSetErrorHandler(previous_error);
    XSetIOErrorHandler(previous_lost);
    return facts;
}

} // namespace play
