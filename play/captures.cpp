/*
 * Turns the captures directory in effect into an absolute path for the run's DOSBox.
 */
#include "captures.h"

namespace play {

std::vector<DosboxEntry> capture_settings(const DosboxLayers& layers, const std::string& user_directory)
{
    std::optional<InEffect> captures = in_effect(layers, "dosbox", "captures");
    if (!captures || captures->set_by == InEffect::SetBy::game || user_directory.empty()) {
        return {};
    }
    const std::string& directory = captures->value;
    // With user_directory /home/u/.dosbox, the value capture becomes /home/u/.dosbox/capture.
    return {{"dosbox", "captures", directory.starts_with('/') ? directory : user_directory + "/" + directory}};
}

} // namespace play
