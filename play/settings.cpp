/*
 * Reads settings texts into a Settings and checks and splits the command lines found there.
 * read_settings takes one text line by line, looks each key up in the KEYS table and calls that
 * row's apply function, so a new key needs a row there and a member to fill. It is called once for
 * each file on the same Settings, the later file replacing values of the earlier.
 * complete_settings belongs after the last file, since a required key may come from any of them.
 * An empty "where" marks a Setting that no line has set.
 */
#include "settings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <sys/stat.h>

#include "message.h"
#include "text.h"

namespace play {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The parameter is unsigned so that the bytes of UTF-8 letters, 0x80 and up, are not taken as
// negative and so below 0x20. A tab inside a value does count.
bool has_control_character(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Compares device and inode, so a symbolic link or another spelling of the path still matches.
// When either path cannot be looked up the answer is false, and a section for a directory that is
// gone applies to nothing, without an error.
bool same_file(const std::string& one, const std::string& other)
{
    struct stat a, b;
    return ::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// What follows a command line's program name, the blank before it included.
std::string command_tail(const std::string& line)
{
    // For "SETUP.EXE /S" the tail is " /S", 3 bytes. Without a blank it is empty.
    std::size_t blank = line.find_first_of(" \t");
    return blank == std::string::npos ? "" : line.substr(blank);
}

// One line's key and value.
struct Line {
    std::string key;
    std::string value;
    std::string where;
};

// What a key's line does to the settings, or only checks when they are
// null (its section being another game's); what is wrong with the line,
// when something is.
using Apply = std::optional<Message> (*)(const Line& line, Settings* settings);

// The member is a template argument, which makes each use a plain function that fits Apply. It
// takes every value; the checks common to all keys were made in read_settings.
template <Setting Settings::*setting>
std::optional<Message> text(const Line& line, Settings* settings)
{
    if (settings != nullptr) {
        settings->*setting = {line.value, line.where};
    }
    return std::nullopt;
}

// The keys whose value is one of two words.
template <typename Value>
struct Word {
    std::string_view word;
    Value value;
};
constexpr Word<Settings::Emulator> EMULATORS[] = {{"dosbox", Settings::Emulator::dosbox},
                                                  {"wine", Settings::Emulator::wine}};
constexpr Word<Settings::Music> MUSIC[] = {{"auto", Settings::Music::automatic}, {"none", Settings::Music::none}};
constexpr Word<bool> YES_OR_NO[] = {{"yes", true}, {"no", false}};

// The word is compared even when settings is null, so a wrong word in another game's section is
// still reported. The match is exact, upper and lower case included, and the message needs a table
// of at least two words.
template <auto member, const auto& words>
std::optional<Message> one_of(const Line& line, Settings* settings)
{
    for (const auto& [word, value] : words) {
        if (line.value == word) {
            if (settings != nullptr) {
                settings->*member = value;
            }
            return std::nullopt;
        }
    }
    return Message("\"", line.key, "\" is ", words[0].word, " or ", words[1].word, ", not \"", line.value, "\"");
}

// Never fails: whatever is not exactly "yes" or "no" is taken as the names of images. The value
// and its place are stored in each case, so the later line always wins whole.
std::optional<Message> cdrom(const Line& line, Settings* settings)
{
    if (settings != nullptr) {
        settings->cdrom = line.value == "yes"  ? Settings::Cdrom::yes
                          : line.value == "no" ? Settings::Cdrom::no
                                               : Settings::Cdrom::image;
        settings->image = {line.value, line.where};
    }
    return std::nullopt;
}

// dosbox.SECTION.KEY: DOSBox's own names have no dot.
std::optional<Message> dosbox_setting(const Line& line, Settings* settings)
{
    std::string rest = line.key.substr(std::strlen("dosbox."));
    std::size_t dot = rest.find('.');
    // "dosbox.sdl.output" leaves "sdl.output", with the dot at 3, and passes. ".output", "sdl",
    // "sdl." and "a.b.c" are refused, one by each test in another order. The test for npos must
    // come before dot + 1 is used.
    if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size() || rest.find('.', dot + 1) != std::string::npos) {
        return Message("\"", line.key, "\" is not dosbox.SECTION.KEY");
    }
    if (settings != nullptr) {
        DosboxSetting setting{ascii_lower(rest.substr(0, dot)), ascii_lower(rest.substr(dot + 1)), line.value,
                              line.where};
        // Section and key are in lower case by now, so a plain comparison finds the earlier line
        // whatever its case. Replacing it in place keeps its position in the list.
        auto same = std::find_if(settings->dosbox.begin(), settings->dosbox.end(), [&](const DosboxSetting& s) {
            return s.section == setting.section && s.key == setting.key;
        });
        if (same == settings->dosbox.end()) {
            settings->dosbox.push_back(setting);
        } else {
            *same = setting;
        }
    }
    return std::nullopt;
}

// Every key, with all its rules.
struct Key {
    std::string_view name;  // "dosbox." stands for every key that starts with it
    // An empty line can take back what an earlier file set. For "install" and "game" it passes
    // here, and complete_settings refuses it if it is still empty at the end.
    bool may_be_empty;
    Apply apply;
};
constexpr Key KEYS[] = {
    {"emulator", false, one_of<&Settings::emulator, EMULATORS>},
    {"install", true, text<&Settings::install>},
    {"game", true, text<&Settings::game>},
    {"nosound", true, text<&Settings::nosound>},
    {"cdrom", false, cdrom},
    {"cdlabel", false, text<&Settings::cdlabel>},
    {"installs-to", false, text<&Settings::installs_to>},
    {"music", false, one_of<&Settings::music, MUSIC>},
    {"name", false, text<&Settings::name>},
    {"menu-entry", false, one_of<&Settings::menu_entry, YES_OR_NO>},
    {"dosbox.", false, dosbox_setting},
};

const Key* find_key(const std::string& name)
{
    for (const Key& key : KEYS) {
        // A name that ends in a dot matches as a prefix, any other as a whole. The bare key
        // "dosbox." matches too and is then refused by dosbox_setting.
        if (key.name.ends_with('.') ? name.starts_with(key.name) : name == key.name) {
            return &key;
        }
    }
    return nullptr;
}

} // namespace

Result<> read_settings(const std::string& text, const std::string& name, const std::string& game,
                       Settings& settings)
{
    std::string_view rest = text;
    if (rest.starts_with(BYTE_ORDER_MARK)) {
        rest.remove_prefix(BYTE_ORDER_MARK.size());
    }
    std::map<std::string, int> set_here;  // the keys of this section, and their lines
    // True until the first section line, since the lines before it are for every game.
    bool applies = true;
    int number = 0;
    for (const std::string& raw : lines_of(rest)) {
        std::string line = trimmed(raw);
        ++number;
        auto fail = [&](const Message& message) { return Failure{FAILED, Message(name, ":", number, ": ", message)}; };
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // A lone "[" fails this test, so the line has at least two characters and size() - 2
        // cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            std::string directory = trimmed(std::string_view(line).substr(1, line.size() - 2));
            if (directory.empty() || directory[0] != '/') {
                return fail(Message("a section is a directory's absolute path, not \"", directory, "\""));
            }
            applies = same_file(directory, game);
            // Keys count as repeated within one section only. A later section for the same
            // directory may set a key again, and then wins.
            set_here.clear();
            continue;
        }
        // Only the first "=" parts the line: "install = SETUP.EXE /D=C" has the value "SETUP.EXE
        // /D=C".
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return fail(Message("not a \"key = value\" line"));
        }
        Line entry{trimmed(std::string_view(line).substr(0, equals)), trimmed(std::string_view(line).substr(equals + 1)),
                   name + ":" + std::to_string(number)};
        const Key* key = find_key(entry.key);
        if (key == nullptr) {
            return fail(entry.key.empty() ? Message("no key before \"=\"") : Message("unknown key \"", entry.key, "\""));
        }
        // DOSBox's names are the same in any case.
        std::string once = entry.key.starts_with("dosbox.") ? ascii_lower(entry.key) : entry.key;
        if (auto first = set_here.find(once); first != set_here.end()) {
            return fail(Message("\"", entry.key, "\" is set again (first on line ", first->second, ")"));
        }
        if (has_control_character(entry.value)) {
            return fail(Message("the value of \"", entry.key, "\" holds a control character: \"", entry.value, "\""));
        }
        if (entry.value.empty() && !key->may_be_empty) {
            return fail(Message("\"", entry.key, "\" has no value"));
        }
        // Runs after every common check, so a faulty line changes nothing. A null pointer has the
        // line checked but not stored.
        if (std::optional<Message> wrong = key->apply(entry, applies ? &settings : nullptr)) {
            return fail(*wrong);
        }
        set_here[once] = number;
    }
    return {};
}

Result<> complete_settings(const Settings& settings, const Message& names)
{
    for (const auto& [key, setting] : {std::pair{"install", &settings.install}, std::pair{"game", &settings.game}}) {
        if (setting->where.empty()) {
            return Failure{FAILED, Message("no \"", key, "\" line in ", names)};
        }
        if (setting->value.empty()) {
            return Failure{FAILED, Message(setting->where, ": \"", key, "\" has no value")};
        }
    }
    struct Line {
        std::string text;
        // Tells which line to blame when the command line is too long: the "nosound" one when it
        // adds something, else the "game" one.
        const Setting* from;
    } lines[] = {{settings.install.value, &settings.install},
                 {with_nosound(settings), settings.nosound.value.empty() ? &settings.game : &settings.nosound}};
    for (const Line& line : lines) {
        // The blank before the arguments counts, so 125 bytes after a single blank just fit.
        if (command_tail(line.text).size() > COMMAND_TAIL_LIMIT) {
            return Failure{FAILED, Message(line.from->where, ": the command line \"", line.text, "\" passes DOS's ",
                                           COMMAND_TAIL_LIMIT, " bytes after the program's name")};
        }
    }
    return {};
}

std::string with_nosound(const Settings& settings)
{
    return settings.nosound.value.empty() ? settings.game.value : settings.game.value + " " + settings.nosound.value;
}

std::vector<std::string> command_words(const std::string& line)
{
    std::vector<std::string> words;
    bool in_word = false, quoted = false;
    for (char c : line) {
        // A blank inside quotes is part of the word. The line a "b c"d "" gives three words: a,
        // then b cd, then an empty one. A quote left open runs to the end of the line.
        bool blank = (c == ' ' || c == '\t') && !quoted;
        if (!blank && !in_word) {
            words.emplace_back();  // a quote opens a word too: "" is an empty one
        }
        in_word = !blank;
        if (c == '"') {
            quoted = !quoted;
        } else if (!blank) {
            words.back() += c;
        }
    }
    return words;
}

} // namespace play
