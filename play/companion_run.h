// The companions of a DOSBox run (own_dosbox_layer.h's CompanionPlan):
// started just before DOSBox, so that a synthesizer loads its sound font
// while DOSBox starts, and ended with the run, however it ends
// (process.h's Companion). One that cannot start is told, and the run goes
// on without it: the game plays, without its music.
#pragma once

#include <vector>

#include "dosbox_settings.h"
#include "own_dosbox_layer.h"
#include "process.h"

namespace play {

struct Companions {
    std::vector<Companion> running;
    // DOSBox's settings that only a started companion could tell: the MIDI
    // port of a synthesizer whose port was waited for.
    std::vector<DosboxEntry> settings;
};

// Starts every companion of the plans, its output and errors on output.
Companions start_companions(const std::vector<CompanionPlan>& plans, int output);

} // namespace play
