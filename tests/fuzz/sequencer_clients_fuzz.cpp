// The sequencer's client list of any bytes: every client and port read
// back has a number and a name on one line, written out again as the
// kernel writes them they read back the same, and what is looked for in
// them is one of their ports.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "synthesizer.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "sequencer_clients_fuzz: %s\n", what);
    __builtin_trap();
}

void check_found(const std::vector<play::SequencerClient>& clients, const std::optional<play::SequencerAddress>& found)
{
    if (!found) {
        return;
    }
    for (const play::SequencerClient& client : clients) {
        for (const play::SequencerPort& port : client.ports) {
            if (client.number == found->client && port.number == found->port && port.writable) {
                return;
            }
        }
    }
    fail("found a port that is not one of the list's, or one that takes no writing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<play::SequencerClient> clients = play::sequencer_clients(text);
    std::string written = "Client info\n";
    for (const play::SequencerClient& client : clients) {
        if (client.number < 0 || client.name.find('\n') != std::string::npos) {
            fail("a client's number or name");
        }
        written += "Client " + std::to_string(client.number) + " : \"" + client.name + "\" [User]\n";
        for (const play::SequencerPort& port : client.ports) {
            if (port.number < 0 || port.name.find('\n') != std::string::npos) {
                fail("a port's number or name");
            }
            written += "  Port " + std::to_string(port.number) + " : \"" + port.name + "\" (" +
                       (port.readable ? "R" : "-") + (port.writable ? "W" : "-") + "e-)\n";
        }
    }
    if (play::sequencer_clients(written) != clients) {
        fail("written out again, the list reads back otherwise");
    }
    check_found(clients, play::running_synthesizer(clients));
    check_found(clients, play::fluidsynth_port(clients, 4321));
    check_found(clients, play::midi_through(clients));
    return 0;
}
