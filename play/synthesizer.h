// General MIDI music without set-up. DOSBox 0.74 has no synthesizer of its
// own: it sends MIDI to an ALSA sequencer port (midiconfig=CLIENT:PORT),
// connecting to it once, at its start, and without a port that takes the
// connection it has no MPU-401 at all. So when neither the user nor the
// game chose a port:
//
// - a software synthesizer already running (FluidSynth, TiMidity++), found
//   in the sequencer's client list, gets the music;
// - else, with FluidSynth and a General MIDI sound font installed, the run
//   starts FluidSynth of its own. The kernel's MIDI-through port (client
//   14, "Midi Through", there before either program) joins the two: DOSBox
//   is given it at once, and FluidSynth connects it to itself as soon as
//   it is up (its midi.autoconnect, through the sequencer API). Neither
//   waits for the other, and the sound font loads while DOSBox starts.
//   Without that port DOSBox waits for FluidSynth's own (measured: 40 ms
//   with its samples loaded as they are played, 110 ms loading all first);
// - else the game plays as before, and the player is told once which
//   Debian packages make its music.
//
// FluidSynth runs with its shell on a pipe that only the play command
// holds, not as a server: "-s" would listen on TCP port 9800 of every
// network interface. Its end, with the run's, is process.h's Companion.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox_settings.h"
#include "message.h"
#include "process.h"

namespace play {

constexpr const char* SEQUENCER_CLIENTS = "/proc/asound/seq/clients";

// The kernel's list as sound/core/seq/seq_clientmgr.c writes it:
//   Client 128 : "FLUID Synth (4321)" [User]
//     Port   0 : "Synth input port (4321:0)" (-We-)
// (newer kernels add words after "[User" and after the flags). A port's
// first two flags are 'R' when others may read it by subscription, 'W'
// when they may write to it so.
struct SequencerPort {
    int number = 0;
    std::string name;
    bool readable = false;
    bool writable = false;
    bool operator==(const SequencerPort&) const = default;
};

struct SequencerClient {
    int number = 0;
    std::string name;
    std::vector<SequencerPort> ports;
    bool operator==(const SequencerClient&) const = default;
};

std::vector<SequencerClient> sequencer_clients(std::string_view text);

// The clients at path; nothing when there is no sequencer (no such file).
std::optional<std::vector<SequencerClient>> read_sequencer_clients(const std::string& path = SEQUENCER_CLIENTS);

struct SequencerAddress {
    int client = 0;
    int port = 0;
    std::string text() const;  // "128:0", as midiconfig takes it
    bool operator==(const SequencerAddress&) const = default;
};

// The first port that may be written to of a synthesizer already running:
// a client whose name starts "FLUID Synth" or "TiMidity".
std::optional<SequencerAddress> running_synthesizer(const std::vector<SequencerClient>& clients);

// The port of the FluidSynth with that process id ("FLUID Synth (pid)").
std::optional<SequencerAddress> fluidsynth_port(const std::vector<SequencerClient>& clients, int pid);

// The kernel's MIDI-through port, 14:0, when it is there to be written to
// and read from.
std::optional<SequencerAddress> midi_through(const std::vector<SequencerClient>& clients);

// The sound system FluidSynth plays on: PulseAudio's (which PipeWire also
// serves) when its server is named ($PULSE_SERVER) or its socket is in
// $XDG_RUNTIME_DIR/pulse, else ALSA's default device.
std::string audio_driver(bool pulse_server_named, bool pulse_socket);

struct MusicFacts {
    bool off = false;                  // "music = none", or played without sound
    std::string sdl_audio_driver;      // $SDL_AUDIODRIVER; "dummy" and "disk" make no sound
    std::optional<std::vector<SequencerClient>> clients;  // nothing: no sequencer
    std::string fluidsynth;            // its executable, empty when not installed
    std::string sound_font;            // a General MIDI one, empty when none is installed
    std::string audio_driver;          // audio_driver()
};

struct MusicPlan {
    enum class Way {
        as_it_is,  // the user's or the game's MIDI, no sequencer, or music off: nothing of ours
        running,   // a synthesizer already running: settings name its port
        through,   // start synthesizer; settings name the MIDI-through port, which it connects
        wait,      // start synthesizer, wait for its port, then midi_settings(its port)
        missing,   // nothing to play on: tell notice
    } way = Way::as_it_is;
    std::vector<DosboxEntry> settings;     // for DOSBox's configuration after the game's
    std::vector<std::string> synthesizer;  // FluidSynth's argument vector, to start
    Message notice;
};

// The plan for the music of one run.
MusicPlan plan_music(const DosboxLayers& layers, const MusicFacts& facts);

// Our MIDI settings for DOSBox to play on the port.
std::vector<DosboxEntry> midi_settings(const SequencerAddress& port);

// For Way::wait: the started FluidSynth's port, once the client list at
// path shows it; nothing when the synthesizer ended, a signal came, or
// PORT_WAIT passed first.
constexpr std::chrono::milliseconds PORT_WAIT{2000};
std::optional<SequencerAddress> wait_for_port(const Companion& synthesizer,
                                              const std::string& path = SEQUENCER_CLIENTS);

// The General MIDI sound fonts, the first installed taken: the Debian
// alternative (default-GM.sf2, from fluid-soundfont-gm or another), else
// FluidR3_GM.sf2 itself, else the SoundFont 3 alternative.
inline constexpr const char* GENERAL_MIDI_SOUND_FONTS[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                                           "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                                           "/usr/share/sounds/sf3/default-GM.sf3"};

// The first of the candidates that is a regular file; empty when none is.
std::string installed_sound_font(const std::vector<std::string>& candidates);

// The sound system in use for this environment (audio_driver()).
std::string audio_driver_in_use();

} // namespace play
