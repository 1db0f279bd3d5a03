// What the installed DOSBox knows, as it writes out its whole default
// configuration for `dosbox -printconf`: every section and key with its
// default value, and the name of the configuration file that DOSBox reads
// for the user
// ("dosbox-0.74-3.conf" in ~/.dosbox). DOSBox writes that file into
// $HOME/.dosbox, so it is asked with HOME set to a private directory.
//
// Asking costs a start of DOSBox's executable (about 15 ms), so what it
// said is kept in the user's cache directory with the executable's
// identity (its path, device, inode, size and time of change), and asked
// again only when those change or the cache cannot be read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "settings.h"

namespace play {

struct DosboxKeys {
    std::string configuration_name;
    std::vector<std::string> keys;      // "section.key", in lower case, sorted
    std::vector<std::string> defaults;  // the default value of each of keys

    // Whether DOSBox has the key in the section, in any case.
    bool knows(const std::string& section, const std::string& key) const;
    // DOSBox's default value of the key in the section, in any case; null
    // for a key it lacks.
    const std::string* default_value(std::string_view section, std::string_view key) const;
};

// DOSBox's keys, for the DOSBox executable at program; a failure when
// DOSBox could not say.
Result<DosboxKeys> learn_dosbox_keys(const std::string& program);

// A configuration as DOSBox writes it out, read back: the keys of its
// sections with their values (the lines section's, [autoexec], hold none).
DosboxKeys keys_of_configuration(const std::string& name, std::string_view text);

// Whether DOSBox knows every one of the settings; the failure names the
// first it does not know, and where it was set.
Result<> known_to_dosbox(const std::vector<DosboxSetting>& settings, const DosboxKeys& keys);

} // namespace play
