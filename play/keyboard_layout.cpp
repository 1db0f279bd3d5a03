#include "keyboard_layout.h"

#include <algorithm>
#include <iterator>

#include "regular_file.h"
#include "settings.h"
#include "text.h"

namespace play {

namespace {

struct Match {
    std::string_view layout;
    std::string_view variant;  // empty: any variant the table does not name
    std::string_view dos;      // empty: stays US
};

// XKB's layouts (xkb-data's symbols) and the DOS layouts of DOSBox 0.74's
// keyboard libraries (KEYBOARD.SYS, KEYBRD2.SYS, KEYBRD3.SYS built into
// it) that write the same letters. Each DOS name was loaded in DOSBox
// 0.74-3 (KEYB reports it); jp, et, lt and lv do not load there for want
// of their code page, and layouts in another script (el, ru, ua, bg...)
// are left out. A layout not here stays US.
constexpr Match LAYOUTS[] = {
    {"be", "", "be"},      {"br", "", "br"},        {"ca", "eng", ""},      {"ca", "", "cf"},
    {"ch", "fr", "sf"},    {"ch", "fr_nodeadkeys", "sf"}, {"ch", "fr_mac", "sf"}, {"ch", "", "sg"},
    {"cz", "", "cz"},      {"de", "", "gr"},        {"dk", "", "dk"},       {"es", "", "sp"},
    {"fi", "", "su"},      {"fr", "", "fr"},        {"gb", "", "uk"},       {"hr", "", "hr"},
    {"hu", "", "hu"},      {"is", "", "is"},        {"it", "", "it"},       {"latam", "", "la"},
    {"nl", "", "nl"},      {"no", "", "no"},        {"pl", "", "pl"},       {"pt", "", "po"},
    {"se", "", "sv"},      {"si", "", "si"},        {"sk", "", "sk"},       {"ba", "", "ba"},
    {"tr", "f", "tr440"},  {"tr", "", "tr"},        {"us", "dvorak", "dv"}, {"us", "", ""},
};

std::string first_of(std::string_view list)
{
    return trimmed(list.substr(0, list.find(',')));
}

// A value as the shell takes a plain word: quotes removed, what a double
// quote holds taken as it stands (the file holds no expansions).
std::string shell_value(std::string_view text)
{
    std::string value;
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                value += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ' ' || c == '\t' || c == '#') {
            break;
        } else {
            value += c;
        }
    }
    return value;
}

} // namespace

XkbLayout first_layout(std::string_view layouts, std::string_view variants)
{
    return {ascii_lower(first_of(layouts)), ascii_lower(first_of(variants))};
}

XkbLayout layout_of_rules_names(std::string_view value)
{
    std::string_view fields[5];
    for (std::string_view& field : fields) {
        std::size_t end = std::min(value.find('\0'), value.size());
        field = value.substr(0, end);
        value.remove_prefix(std::min(end + 1, value.size()));
    }
    return first_layout(fields[2], fields[3]);
}

XkbLayout layout_of_keyboard_settings(std::string_view text)
{
    std::string layouts, variants;
    for (const std::string& raw : lines_of(text)) {
        std::string line = trimmed(raw);
        if (line.starts_with("export ")) {
            line = trimmed(std::string_view(line).substr(7));
        }
        if (line.starts_with("XKBLAYOUT=")) {
            layouts = shell_value(std::string_view(line).substr(10));
        } else if (line.starts_with("XKBVARIANT=")) {
            variants = shell_value(std::string_view(line).substr(11));
        }
    }
    return first_layout(layouts, variants);
}

std::string dos_keyboard_layout(const XkbLayout& layout)
{
    auto match = std::find_if(std::begin(LAYOUTS), std::end(LAYOUTS), [&](const Match& entry) {
        return entry.layout == layout.layout && (entry.variant.empty() || entry.variant == layout.variant);
    });
    return match != std::end(LAYOUTS) ? std::string(match->dos) : "";
}

XkbLayout system_keyboard_layout(const std::string& path)
{
    constexpr std::size_t LIMIT = 64 * 1024;  // a few lines in Debian
    Result<std::string> text = read_regular_file(path, LIMIT);
    return text ? layout_of_keyboard_settings(*text) : XkbLayout{};
}

XkbLayout player_keyboard_layout(const std::string& rules_names, const std::string& path)
{
    XkbLayout layout = layout_of_rules_names(rules_names);
    return layout.layout.empty() ? system_keyboard_layout(path) : layout;
}

std::vector<DosboxEntry> keyboard_settings(const DosboxLayers& layers, const XkbLayout& layout)
{
    std::string dos = dos_keyboard_layout(layout);
    if (dos.empty() || !left_to_us(layers, "dos", "keyboardlayout")) {
        return {};
    }
    return {{"dos", "keyboardlayout", dos}};
}

} // namespace play
