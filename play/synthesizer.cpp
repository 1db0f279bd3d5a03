/*
 * Finds a synthesizer for DOSBox's MIDI to play on. The sequencer's client list is parsed into
 * clients and their ports, and the lookups pick one address out of those. plan_music weighs the
 * facts handed to it and starts nothing itself: it returns settings and an argument vector for its
 * caller to use. A plan of Way::wait comes without settings, so the synthesizer must be started
 * first, then wait_for_port asked for its port, and midi_settings given that.
 */
#include "synthesizer.h"

#include <charconv>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>

#include "regular_file.h"
#include "settings.h"
#include "text.h"

namespace play {

namespace {

constexpr std::size_t CLIENTS_LIMIT = 1024 * 1024;  // 192 clients of a few lines each
constexpr int MIDI_THROUGH_CLIENT = 14;              // SNDRV_SEQ_CLIENT_DUMMY

// "<word> <number> : "<name>"<rest>": the number and the name, which may
// itself hold quotes (it ends at the last quote before the rest), and
// what follows it. Nothing for any other line.
struct Entry {
    int number;
    std::string name;
    // A view into the line given to entry_of, good only while that line lives. It begins after
    // rest_starts: "-We-)" for a port.
    std::string_view rest;
};

std::optional<Entry> entry_of(std::string_view line, std::string_view word, std::string_view rest_starts)
{
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos || line.substr(start, word.size()) != word) {
        return std::nullopt;
    }
    line.remove_prefix(start + word.size());
    // With nothing but blanks left the search gives npos; the minimum then removes just what is
    // there, and the number fails to parse.
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    int number = -1;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || number < 0) {
        return std::nullopt;
    }
    line.remove_prefix(static_cast<std::size_t>(end - line.data()));
    constexpr std::string_view OPENING = " : \"";
    std::size_t closing = line.rfind(rest_starts);
    // In a line whose only quote is the opening one, rest_starts can match at that quote, at 3
    // where OPENING is 4 long. The name's length would then wrap below zero, so such a line is
    // refused.
    if (!line.starts_with(OPENING) || closing == std::string_view::npos || closing < OPENING.size()) {
        return std::nullopt;
    }
    return Entry{number, std::string(line.substr(OPENING.size(), closing - OPENING.size())),
                 line.substr(closing + rest_starts.size())};
}

bool is_file(const char* path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a regular file counts, as a Debian alternative is,
    // and a dangling one does not.
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

std::vector<SequencerClient> sequencer_clients(std::string_view text)
{
    std::vector<SequencerClient> clients;
    for (const std::string& line : lines_of(text)) {
        if (std::optional<Entry> client = entry_of(line, "Client", "\" [")) {
            // Ports are listed below their client, so each port line goes to the client added
            // last; one before any client is dropped.
            clients.push_back({client->number, client->name, {}});
        } else if (std::optional<Entry> port = entry_of(line, "Port", "\" ("); port && !clients.empty()) {
            // For "-We-)" the flags are "-We-": the first is not 'R' and the second is 'W', so the
            // port is writable but not readable.
            std::string_view flags = port->rest.substr(0, port->rest.find(')'));
            clients.back().ports.push_back(
                {port->number, port->name, flags.size() >= 2 && flags[0] == 'R', flags.size() >= 2 && flags[1] == 'W'});
        }
    }
    return clients;
}

std::optional<std::vector<SequencerClient>> read_sequencer_clients(const std::string& path)
{
    Result<std::string> text = read_regular_file(path, CLIENTS_LIMIT);
    // Whatever made the read fail, the answer is the same as for no sequencer.
    if (!text) {
        return std::nullopt;
    }
    return sequencer_clients(*text);
}

std::string SequencerAddress::text() const { return std::to_string(client) + ":" + std::to_string(port); }

std::optional<SequencerAddress> running_synthesizer(const std::vector<SequencerClient>& clients)
{
    for (const SequencerClient& client : clients) {
        if (client.name.starts_with("FLUID Synth") || client.name.starts_with("TiMidity")) {
            for (const SequencerPort& port : client.ports) {
                // A synthesizer without a writable port is passed over, and the search goes on
                // with the next client in the list.
                if (port.writable) {
                    return SequencerAddress{client.number, port.number};
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<SequencerAddress> fluidsynth_port(const std::vector<SequencerClient>& clients, int pid)
{
    // The whole name is compared, closing bracket included, so that process 432 is not taken for
    // "FLUID Synth (4321)".
    std::string name = "FLUID Synth (" + std::to_string(pid) + ")";
    for (const SequencerClient& client : clients) {
        if (client.name == name) {
            for (const SequencerPort& port : client.ports) {
                if (port.writable) {
                    return SequencerAddress{client.number, port.number};
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<SequencerAddress> midi_through(const std::vector<SequencerClient>& clients)
{
    for (const SequencerClient& client : clients) {
        // Only the first port listed is looked at, and it must be number 0, because the address
        // returned is fixed at 14:0.
        if (client.number == MIDI_THROUGH_CLIENT && client.name == "Midi Through" && !client.ports.empty() &&
            client.ports[0].number == 0 && client.ports[0].readable && client.ports[0].writable) {
            return SequencerAddress{MIDI_THROUGH_CLIENT, 0};
        }
    }
    return std::nullopt;
}

std::string audio_driver(bool pulse_server_named, bool pulse_socket)
{
    return pulse_server_named || pulse_socket ? "pulseaudio" : "alsa";
}

std::vector<DosboxEntry> midi_settings(const SequencerAddress& port)
{
    return {{"midi", "mididevice", "alsa"}, {"midi", "midiconfig", port.text()}};
}

MusicPlan plan_music(const DosboxLayers& layers, const MusicFacts& facts)
{
    MusicPlan plan;
    // A setting that is in no layer reads as empty: without a mididevice the port is not ours to
    // set, while a missing mpu401 does not count as "none".
    auto value = [&](std::string_view section, std::string_view key) {
        std::optional<InEffect> in = in_effect(layers, section, key);
        return in ? ascii_lower(in->value) : "";
    };
    // DOSBox's MIDI goes to ALSA by our port only while the user and the
    // game left the port to us and want MIDI there.
    std::string device = value("midi", "mididevice");
    bool ours = left_to_us(layers, "midi", "midiconfig") && (device == "default" || device == "alsa") &&
                value("midi", "mpu401") != "none";
    bool silent = facts.off || facts.sdl_audio_driver == "dummy" || facts.sdl_audio_driver == "disk";
    if (!ours || silent || !facts.clients) {
        return plan;
    }
    // This comes before the check for an installed FluidSynth, since a synthesizer already running
    // needs neither that nor a sound font.
    if (std::optional<SequencerAddress> running = running_synthesizer(*facts.clients)) {
        plan.way = MusicPlan::Way::running;
        plan.settings = midi_settings(*running);
        return plan;
    }
    if (facts.fluidsynth.empty() || facts.sound_font.empty()) {
        plan.way = MusicPlan::Way::missing;
        plan.notice = Message("the game's General MIDI music needs a synthesizer: install the Debian packages "
                              "fluidsynth and fluid-soundfont-gm, and choose General MIDI in its set-up");
        return plan;
    }
    plan.synthesizer = {facts.fluidsynth, "-q", "-a", facts.audio_driver, "-m", "alsa_seq"};
    if (std::optional<SequencerAddress> through = midi_through(*facts.clients)) {
        plan.way = MusicPlan::Way::through;
        plan.settings = midi_settings(*through);
        plan.synthesizer.insert(plan.synthesizer.end(), {"-o", "midi.autoconnect=1"});
    } else {
        // The settings stay empty here, as the port's client number is not known until FluidSynth
        // has registered. DOSBox is held up meanwhile, hence the samples loaded on demand.
        plan.way = MusicPlan::Way::wait;
        plan.synthesizer.insert(plan.synthesizer.end(), {"-o", "synth.dynamic-sample-loading=1"});
    }
    // The sound font is an operand, not an option, so it goes after the options that either branch
    // has added.
    plan.synthesizer.push_back(facts.sound_font);
    return plan;
}

std::optional<SequencerAddress> wait_for_port(const Companion& synthesizer, const std::string& path)
{
    constexpr int LOOK_EVERY_MS = 5;
    auto deadline = std::chrono::steady_clock::now() + PORT_WAIT;
    while (synthesizer.running() && pending_signal() == 0 && std::chrono::steady_clock::now() < deadline) {
        // A list that cannot be read, or does not show the port yet, only means another look after
        // the pause.
        if (std::optional<std::vector<SequencerClient>> clients = read_sequencer_clients(path)) {
            if (std::optional<SequencerAddress> port = fluidsynth_port(*clients, synthesizer.pid())) {
                return port;
            }
        }
        // poll without descriptors is a plain sleep. A handled signal cuts it short, and the
        // loop's condition is then checked at once.
        poll(nullptr, 0, LOOK_EVERY_MS);
    }
    return std::nullopt;
}

std::string installed_sound_font(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates) {
        if (is_file(path.c_str())) {
            return path;
        }
    }
    return "";
}

std::string audio_driver_in_use()
{
    const char* server = std::getenv("PULSE_SERVER");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status;
    // The runtime directory must be an absolute path, and the socket is only seen to exist: no
    // connection is tried.
    bool socket = runtime != nullptr && runtime[0] == '/' &&
                  ::stat((std::string(runtime) + "/pulse/native").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
    return audio_driver(server != nullptr && server[0] != '\0', socket);
}

} // namespace play
