/*
 * Puts together the DOSBox settings, companion programs and set-up answers that the command adds
 * for one run. The music plan is made first, because the settings, the companions, the notice and
 * the General MIDI answer depend on it.
 */
#include "own_dosbox_layer.h"

#include "captures.h"
#include "keyboard_layout.h"
#include "picture.h"
#include "setup_answers.h"
#include "synthesizer.h"
#include "text.h"

namespace play {

namespace {

// The General MIDI that the set-up may choose: ours, on a synthesizer
// that will be connected, or the port the user or the game named.
bool general_midi(const DosboxLayers& layers, const MusicPlan& music)
{
    return music.way == MusicPlan::Way::running || music.way == MusicPlan::Way::through ||
           music.way == MusicPlan::Way::wait || !left_to_us(layers, "midi", "midiconfig");
}

} // namespace

OwnLayer own_dosbox_layer(const LayerFacts& facts, const Settings& settings, const LayerRun& run)
{
    const DosboxLayers layers{facts.dosbox, facts.user, settings.dosbox};
    // A copy, since whether music is off belongs to this run and not to the machine.
    MusicFacts music_facts = facts.machine.music;
    music_facts.off = settings.music == Settings::Music::none || !run.sound;
    MusicPlan music = plan_music(layers, music_facts);

    OwnLayer own;
    for (const std::vector<DosboxEntry>& part :
         {picture_settings(layers, facts.machine.screen), keyboard_settings(layers, facts.machine.keyboard),
          music.settings, capture_settings(layers, facts.user_directory)}) {
        own.settings.insert(own.settings.end(), part.begin(), part.end());
    }
    if (!music.synthesizer.empty()) {
        // The sequencer clients' path goes along only when the plan is to wait; otherwise it is
        // empty.
        own.companions.push_back(
            {music.synthesizer, music.way == MusicPlan::Way::wait ? facts.machine.sequencer_clients : ""});
    }
    own.music_notice = music.notice;
    if (run.installer || is_setup_program(run.command)) {
        // Played without sound, DOSBox's own is off too.
        std::vector<DosboxSetting> game = settings.dosbox;
        if (!run.sound) {
            // Added to a copy that only the set-up answers see; own.settings does not get it.
            game.push_back({"mixer", "nosound", "true", ""});
        }
        own.setup_answers = setup_answers({facts.dosbox, facts.user, game}, general_midi(layers, music));
        own.answers_on_dos_screen = facts.machine.dos_screen;
    }
    return own;
}

bool is_setup_program(const std::string& command)
{
    // Cut down in steps: "C:\GAME\SETUP.EXE /x" loses its arguments, then its path, then the
    // extension, and "setup" is left. A name without a path stays whole, because npos + 1 is 0.
    std::string program = command.substr(0, command.find_first_of(" \t"));
    program = program.substr(program.find_last_of(":\\/") + 1);
    std::string name = ascii_lower(program.substr(0, program.find('.')));
    // "setup" may stand anywhere in the name, while the other two must match it entirely.
    return name.find("setup") != std::string::npos || name == "setsound" || name == "setsnd";
}

} // namespace play
