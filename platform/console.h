// A console brings the emulated PC to the outside world: it shows the text
// screen that the machine holds, supplies the keys, and sounds the bell.
#pragma once

#include "pc.h"

class Console {
public:
    virtual ~Console() = default;

    // The size of the display at power-on, before the machine fits a text
    // mode to it (pc_fit_text_mode).
    virtual TextMode display_size() = 0;

    // Show the screen as the machine holds it now: the cells of the text
    // mode from the start of video memory, the cursor position of the
    // active page and the cursor shape.
    virtual void present() = 0;

    // Wait until there is input, and store what arrived with pc_store_key.
    // Returns early, possibly with nothing stored, when wake() is called.
    virtual void wait_for_input() = 0;

    // Sound the bell; the screen is presented first.
    virtual void bell() = 0;

    // The program has given the display back (pc_release_display).
    virtual void release() = 0;

    // The platform has met a failure (pc_fail): give the host display back
    // at once, show nothing more, and never touch it again.
    virtual void abandon() = 0;

    // Ends a pending wait_for_input. Called from signal handlers, so it may
    // only do what is async-signal-safe.
    virtual void wake() = 0;
};
