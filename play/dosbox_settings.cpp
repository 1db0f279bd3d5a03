/*
 * Reads a DOSBox configuration into entries and decides which layer sets a key.
 * configuration_entries goes through the lines carrying the current section along, and lowers
 * sections and keys so that later comparisons can be exact. in_effect asks the game's settings
 * first, then the user's entries, then the default, and left_to_us asks in_effect who won.
 */
#include "dosbox_settings.h"

#include <algorithm>

#include "regular_file.h"
#include "text.h"

namespace play {

namespace {

// DOSBox 0.74's own trim (misc/setup.cpp).
constexpr std::string_view DOSBOX_BLANKS = " \r\t\f\n";
// DOSBox holds its [autoexec] lines apart from every setting.
constexpr std::string_view LINES_SECTION = "autoexec";
// The user's file is read whole; DOSBox's own is 11 KB.
constexpr std::size_t USER_FILE_LIMIT = 4 * 1024 * 1024;

std::string_view dosbox_trimmed(std::string_view text)
{
    std::size_t first = text.find_first_not_of(DOSBOX_BLANKS);
    if (first == std::string_view::npos) {
        return {};
    }
    // The second search cannot fail, as a character that is no blank was found. In " a b " the
    // first is at 1 and the last at 3, so 3 characters are kept.
    return text.substr(first, text.find_last_not_of(DOSBOX_BLANKS) - first + 1);
}

// A name as DOSBox compares it: a C string, so up to its first NUL, in any
// case.
std::string dosbox_name(std::string_view text) { return ascii_lower(std::string(text.substr(0, text.find('\0')))); }

bool knows_section(const DosboxKeys& known, const std::string& section)
{
    // The keys must be sorted and written "section.key". The first key not below "cpu." starts
    // with it exactly when the section has keys; the dot keeps a longer name such as "cpux.a" from
    // matching.
    std::string prefix = section + ".";
    auto found = std::lower_bound(known.keys.begin(), known.keys.end(), prefix);
    return section == LINES_SECTION || (found != known.keys.end() && found->starts_with(prefix));
}

bool same_value(std::string_view one, std::string_view other)
{
    return one.size() == other.size() && ascii_lower(std::string(one)) == ascii_lower(std::string(other));
}

} // namespace

std::vector<DosboxEntry> configuration_entries(std::string_view text, const DosboxKeys* known)
{
    std::vector<DosboxEntry> entries;
    std::string section;  // none before the first
    for (const std::string& whole : lines_of(text)) {
        std::string_view line = dosbox_trimmed(whole);
        if (line.empty() || line[0] == '#' || line[0] == '%' || line[0] == '\0') {
            continue;
        }
        if (line[0] == '[') {
            std::size_t end = line.find(']');
            // "[CPU] x" gives "cpu". A missing ']' or an empty "[]" gives no name, and the section
            // before goes on.
            std::string name = end == std::string_view::npos ? "" : dosbox_name(line.substr(1, end - 1));
            if (!name.empty() && (known == nullptr || knows_section(*known, name))) {
                section = name;
            }
            continue;
        }
        // Only the first '=' divides: "a = b=c" sets "a" to "b=c".
        std::size_t equals = line.find('=');
        if (section.empty() || section == LINES_SECTION || equals == std::string_view::npos) {
            continue;
        }
        std::string key = dosbox_name(dosbox_trimmed(line.substr(0, equals)));
        if (known == nullptr || known->knows(section, key)) {
            entries.push_back({section, key, std::string(dosbox_trimmed(line.substr(equals + 1)))});
        }
    }
    return entries;
}

Result<std::vector<DosboxEntry>> read_user_dosbox_file(const std::string& path, const DosboxKeys& keys)
{
    if (path.empty()) {
        return std::vector<DosboxEntry>{};
    }
    Result<std::string> text = read_regular_file(path, USER_FILE_LIMIT);
    if (!text) {
        return Failure{FAILED, Message("the user's DOSBox configuration: ", text.failure().message)};
    }
    return configuration_entries(*text, &keys);
}

std::optional<InEffect> in_effect(const DosboxLayers& layers, std::string_view section, std::string_view key)
{
    // Asked first, so a key DOSBox lacks has no value even when the game sets it.
    const std::string* fallback = layers.dosbox.default_value(section, key);
    if (fallback == nullptr) {
        return std::nullopt;
    }
    std::string wanted_section = ascii_lower(std::string(section)), wanted_key = ascii_lower(std::string(key));
    // Only the names asked for are lowered here; those in the layers must be in lower case
    // already, as configuration_entries leaves them.
    auto names = [&](const auto& setting) { return setting.section == wanted_section && setting.key == wanted_key; };
    if (auto game = std::find_if(layers.game.begin(), layers.game.end(), names); game != layers.game.end()) {
        return InEffect{game->value, InEffect::SetBy::game};
    }
    // Searched from the end, for the last line wins. With a default of "auto", a file that says
    // "max" and later "auto" counts as DOSBox's: the earlier line is not looked at again.
    auto user = std::find_if(layers.user.rbegin(), layers.user.rend(), names);
    if (user != layers.user.rend() && !same_value(user->value, *fallback)) {
        return InEffect{user->value, InEffect::SetBy::user};
    }
    return InEffect{*fallback, InEffect::SetBy::dosbox};
}

bool left_to_us(const DosboxLayers& layers, std::string_view section, std::string_view key)
{
    std::optional<InEffect> value = in_effect(layers, section, key);
    // False as well for a key DOSBox lacks, so no default of ours is given to it.
    return value && value->set_by == InEffect::SetBy::dosbox;
}

} // namespace play
