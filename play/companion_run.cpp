/*
 * Starts the planned companions in order and gathers those that started, with the DOSBox settings
 * learned from their ports. A failure never stops the loop; a pending signal only silences the
 * message.
 */
#include "companion_run.h"

#include "synthesizer.h"

namespace play {

Companions start_companions(const std::vector<CompanionPlan>& plans, int output)
{
    Companions companions;
    for (const CompanionPlan& plan : plans) {
        Result<Companion> started = start_companion(plan.arguments, output);
        if (!started) {
            if (pending_signal() == 0) {
                tell(Message(started.failure().message, ": the game plays without its General MIDI music"));
            }
            continue;
        }
        if (!plan.port_in.empty()) {
            // The companion runs already: without a port it is still kept below, but adds no
            // setting.
            std::optional<SequencerAddress> port = wait_for_port(*started, plan.port_in);
            if (!port && pending_signal() == 0) {
                tell(Message(plan.arguments.front(), " offered no sequencer port within ",
                             static_cast<int>(PORT_WAIT.count()), " ms: the game plays without its General MIDI music"));
            }
            if (port) {
                // Replaces rather than appends: the last port found wins.
                companions.settings = midi_settings(*port);
            }
        }
        companions.running.push_back(std::move(*started));
    }
    return companions;
}

} // namespace play
