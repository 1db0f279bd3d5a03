// The command's own layer of DOSBox's configuration, after the game's
// settings: what a player of the game expects without setting anything
// up. The 4:3 picture in a window that fits the screen (picture.h), the
// player's keyboard layout (keyboard_layout.h), General MIDI on a
// synthesizer, started for the run when none is running (synthesizer.h);
// each only for a key that neither the user nor the game set
// (dosbox_settings.h); and the directory of the player's captures
// (captures.h). With it, what the game's set-up program must be
// told (setup_answers.h), for the installer and for a game that is a set-up
// program itself. A pure function of what is known (LayerFacts) and of the
// run planned.
#pragma once

#include <string>
#include <vector>

#include "dosbox_keys.h"
#include "dosbox_settings.h"
#include "machine.h"
#include "message.h"
#include "settings.h"

namespace play {

// What the layer is made from.
struct LayerFacts {
    DosboxKeys dosbox;               // the keys and their defaults
    std::vector<DosboxEntry> user;   // the user's DOSBox file, as DOSBox reads it
    std::string user_directory;      // where that file lies, or would: $HOME/.dosbox; empty: no home
    Machine machine;
};

// A program the run starts beside DOSBox and ends with it.
struct CompanionPlan {
    std::vector<std::string> arguments;  // its executable first
    // Not empty: its sequencer port, once it shows in this client list, is
    // DOSBox's MIDI port, and DOSBox starts only then (or when it is given
    // up on: synthesizer.h's PORT_WAIT).
    std::string port_in;

    bool operator==(const CompanionPlan&) const = default;
};

struct OwnLayer {
    std::vector<DosboxEntry> settings;
    std::vector<CompanionPlan> companions;
    std::vector<std::string> setup_answers;  // empty: none to tell
    bool answers_on_dos_screen = false;      // and on DOS's screen, before the program
    Message music_notice;                    // to tell once in a session: why there is no General MIDI
};

// What the layer is for: the installer or the game, with sound or without,
// and its command line.
struct LayerRun {
    bool installer;
    bool sound;
    const std::string& command;
};

OwnLayer own_dosbox_layer(const LayerFacts& facts, const Settings& settings, const LayerRun& run);

// Whether a game's command line runs a set-up program: one whose name,
// without its directory and extension, holds SETUP (SETUP.EXE,
// SNDSETUP.EXE), or is SETSOUND or SETSND, in any case.
bool is_setup_program(const std::string& command);

} // namespace play
