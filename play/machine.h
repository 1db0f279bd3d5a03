// What the play command knows of the player's machine, for the DOSBox
// defaults of its own (own_dosbox_layer.h): the screen, the keyboard
// layout, and what there is to play General MIDI on. Read once in a
// session, when its first DOSBox run is planned, so that the way to the
// menu costs nothing of it.
#pragma once

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "keyboard_layout.h"
#include "picture.h"
#include "synthesizer.h"

namespace play {

struct Machine {
    // The monitor DOSBox's window opens on; none without a display, or
    // when DOSBox shows nothing (SDL_VIDEODRIVER=dummy).
    std::optional<HostScreen> screen;
    // Whether DOSBox shows a screen at all, so that a DOS program's text is
    // seen there.
    bool dos_screen = true;
    XkbLayout keyboard;
    MusicFacts music;              // off is the run's own to set
    std::string sequencer_clients;  // where music.clients was read, and a started synthesizer's port is looked for
};

// Where the facts are read: the system's own files. A stand-in is put in
// their place only by what the tests and benchmarks build of the program.
struct MachineSources {
    std::string sequencer_clients = SEQUENCER_CLIENTS;
    std::vector<std::string> sound_fonts{std::begin(GENERAL_MIDI_SOUND_FONTS), std::end(GENERAL_MIDI_SOUND_FONTS)};
    std::string keyboard_settings = SYSTEM_KEYBOARD_SETTINGS;
};
MachineSources& machine_sources();

// The machine as the environment and the sources show it now.
Machine read_machine(const MachineSources& sources = machine_sources());

} // namespace play
