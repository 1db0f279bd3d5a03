// DOSBox's settings in effect for a run, and who set each. Three layers,
// the later winning: DOSBox's own defaults (what it writes out for
// -printconf, dosbox_keys.h), the user's DOSBox file, and the game's
// "dosbox.SECTION.KEY" settings.
//
// DOSBox 0.74 writes a whole configuration, every key at its default, into
// ~/.dosbox the first time it runs, so nearly every user's file names every
// key. A key of the user's file therefore counts as the user's only when
// its value is not DOSBox's default: only then does a default of the play
// command's own yield to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox_keys.h"
#include "result.h"
#include "settings.h"

namespace play {

// One "key=value" line of a DOSBox configuration, section and key in lower
// case, the value as DOSBox takes it: trimmed, otherwise as written.
struct DosboxEntry {
    std::string section;
    std::string key;
    std::string value;

    bool operator==(const DosboxEntry&) const = default;
};

// The settings of a DOSBox configuration file, read as DOSBox 0.74 reads
// one. Lines split at LF, then trimmed of spaces, tabs, CR, FF and LF; an
// empty line, or one starting with '#' or '%', is skipped. A line starting
// with '[' names a section up to the first ']' (what follows is ignored; a
// line without ']' is ignored), in any case. A section DOSBox does not know
// leaves the lines after it in the section before; [autoexec] holds command
// lines, never settings. Any other line sets the key before its first '='
// (a line without one is ignored), both halves trimmed; a key that the
// section lacks, and every line before the first section, set nothing.
//
// With known, sections and keys are DOSBox's; without, every one in the
// text is taken (the file DOSBox itself writes out). A key set twice
// appears twice, in the order of the lines: the later wins.
std::vector<DosboxEntry> configuration_entries(std::string_view text, const DosboxKeys* known = nullptr);

// The user's DOSBox file at path (user_dosbox_configuration), read as above;
// no settings for an empty path. A failure when it cannot be read.
Result<std::vector<DosboxEntry>> read_user_dosbox_file(const std::string& path, const DosboxKeys& keys);

struct DosboxLayers {
    const DosboxKeys& dosbox;                   // the keys and their defaults
    const std::vector<DosboxEntry>& user;       // the user's file
    const std::vector<DosboxSetting>& game;     // the game's settings
};

struct InEffect {
    enum class SetBy { dosbox, user, game };
    std::string value;
    SetBy set_by;

    bool operator==(const InEffect&) const = default;
};

// The value in effect of the key in the section (either in any case), and
// who set it: the game when it sets the key; else the user when the last
// value of the user's file differs from DOSBox's default (letters in any
// case are the same value, as DOSBox takes its named values); else DOSBox.
// Nothing for a key that DOSBox lacks.
std::optional<InEffect> in_effect(const DosboxLayers& layers, std::string_view section, std::string_view key);

// Whether a default of the play command's own applies to the key: neither
// the user nor the game set it.
bool left_to_us(const DosboxLayers& layers, std::string_view section, std::string_view key);

} // namespace play
