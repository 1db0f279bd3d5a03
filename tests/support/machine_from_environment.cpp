// Points what the play command reads of the player's machine (machine.h)
// at stand-ins, for the real command as the tests and the benchmarks run
// it on a machine without sound: STAND_IN_SEQUENCER_CLIENTS names the file
// read as the sequencer's client list, STAND_IN_SOUND_FONT the one sound
// font looked for, STAND_IN_KEYBOARD_SETTINGS the system's keyboard
// settings.
#include <cstdlib>

#include "machine.h"

namespace {

struct Point {
    Point()
    {
        play::MachineSources& sources = play::machine_sources();
        if (const char* clients = std::getenv("STAND_IN_SEQUENCER_CLIENTS")) {
            sources.sequencer_clients = clients;
        }
        if (const char* font = std::getenv("STAND_IN_SOUND_FONT")) {
            sources.sound_fonts = {font};
        }
        if (const char* keyboard = std::getenv("STAND_IN_KEYBOARD_SETTINGS")) {
            sources.keyboard_settings = keyboard;
        }
    }
} point;

} // namespace
