/*
 * Gathers the facts about the player's machine in one pass, from the environment, the X display
 * and the paths in MachineSources.
 */
#include "machine.h"

#include <cstdlib>

#include "display_environment.h"
#include "process.h"
#include "x_display.h"

namespace play {

MachineSources& machine_sources()
{
    // Built at the first call and handed out by reference, so a path changed here before
    // read_machine runs is seen by its default argument.
    static MachineSources sources;
    return sources;
}

Machine read_machine(const MachineSources& sources)
{
    Machine machine;
    machine.dos_screen = display_environment().sdl_videodriver != "dummy";
    // With the dummy driver the display is not asked at all; the keyboard then comes from the
    // settings file, as the rules names are empty.
    std::optional<DisplayFacts> display = machine.dos_screen ? read_display() : std::nullopt;
    if (display) {
        machine.screen = HostScreen{display->width, display->height, display->glx};
    }
    machine.keyboard = player_keyboard_layout(display ? display->xkb_rules_names : "", sources.keyboard_settings);
    const char* audio = std::getenv("SDL_AUDIODRIVER");
    machine.music.sdl_audio_driver = audio != nullptr ? audio : "";
    machine.music.clients = read_sequencer_clients(sources.sequencer_clients);
    machine.music.fluidsynth = find_program("fluidsynth");
    machine.music.sound_font = installed_sound_font(sources.sound_fonts);
    machine.music.audio_driver = audio_driver_in_use();
    machine.sequencer_clients = sources.sequencer_clients;
    return machine;
}

} // namespace play
