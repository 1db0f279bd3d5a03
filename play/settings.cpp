#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "message.h"
#include "text.h"

namespace play {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool has_control_character(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

bool same_directory(const std::string& one, const std::string& other)
{
    struct stat a, b;
    return ::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && S_ISDIR(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What follows a command line's program name, the blank before it included.
std::string command_tail(const std::string& line)
{
    std::size_t blank = line.find_first_of(" \t");
    return blank == std::string::npos ? "" : line.substr(blank);
}

// One line's key and value, applied to settings when its section applies.
struct Line {
    std::string key;
    std::string value;
    std::string where;
};

bool apply(const Line& line, bool applies, Settings& settings, std::string& message)
{
    auto set = [&](Setting& setting) {
        if (applies) {
            setting = {line.value, line.where};
        }
        return true;
    };
    if (line.key == "install") {
        return set(settings.install);
    }
    if (line.key == "game") {
        return set(settings.game);
    }
    if (line.key == "nosound") {
        return set(settings.nosound);
    }
    if (line.value.empty()) {
        message = "\"" + escaped(line.key) + "\" has no value";
        return false;
    }
    if (line.key == "emulator") {
        if (line.value != "dosbox" && line.value != "wine") {
            message = "\"emulator\" is dosbox or wine, not \"" + escaped(line.value) + "\"";
            return false;
        }
        if (applies) {
            settings.emulator = line.value == "wine" ? Settings::Emulator::wine : Settings::Emulator::dosbox;
        }
        return true;
    }
    if (line.key == "cdrom") {
        if (applies) {
            settings.cdrom = line.value == "yes"  ? Settings::Cdrom::yes
                             : line.value == "no" ? Settings::Cdrom::no
                                                  : Settings::Cdrom::image;
            settings.image = {line.value, line.where};
        }
        return true;
    }
    // dosbox.SECTION.KEY: DOSBox's own names have no dot.
    std::string rest = line.key.substr(std::strlen("dosbox."));
    std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == rest.size() || rest.find('.', dot + 1) != std::string::npos) {
        message = "\"" + escaped(line.key) + "\" is not dosbox.SECTION.KEY";
        return false;
    }
    if (applies) {
        DosboxSetting setting{ascii_lower(rest.substr(0, dot)), ascii_lower(rest.substr(dot + 1)), line.value,
                              line.where};
        auto same = std::find_if(settings.dosbox.begin(), settings.dosbox.end(), [&](const DosboxSetting& s) {
            return s.section == setting.section && s.key == setting.key;
        });
        if (same == settings.dosbox.end()) {
            settings.dosbox.push_back(setting);
        } else {
            *same = setting;
        }
    }
    return true;
}

bool is_key(const std::string& key)
{
    return key == "emulator" || key == "install" || key == "game" || key == "nosound" || key == "cdrom" ||
           key.starts_with("dosbox.");
}

} // namespace

bool read_settings(const std::string& text, const std::string& name, const std::string& distribution,
                   Settings& settings, std::string& error)
{
    std::string_view rest = text;
    if (rest.starts_with(BYTE_ORDER_MARK)) {
        rest.remove_prefix(BYTE_ORDER_MARK.size());
    }
    std::map<std::string, int> set_here;  // the keys of this section, and their lines
    bool applies = true;
    int number = 0;
    for (const std::string& raw : lines_of(rest)) {
        std::string line = trimmed(raw);
        ++number;
        auto fail = [&](const std::string& message) {
            error = escaped(name) + ":" + std::to_string(number) + ": " + message;
            return false;
        };
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            std::string directory = trimmed(std::string_view(line).substr(1, line.size() - 2));
            if (directory.empty() || directory[0] != '/') {
                return fail("a section is a directory's absolute path, not \"" + escaped(directory) + "\"");
            }
            applies = same_directory(directory, distribution);
            set_here.clear();
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return fail("not a \"key = value\" line");
        }
        Line entry{trimmed(std::string_view(line).substr(0, equals)), trimmed(std::string_view(line).substr(equals + 1)),
                   name + ":" + std::to_string(number)};
        if (!is_key(entry.key)) {
            return fail(entry.key.empty() ? "no key before \"=\"" : "unknown key \"" + escaped(entry.key) + "\"");
        }
        // DOSBox's names are the same in any case.
        std::string once = entry.key.starts_with("dosbox.") ? ascii_lower(entry.key) : entry.key;
        if (auto first = set_here.find(once); first != set_here.end()) {
            return fail("\"" + escaped(entry.key) + "\" is set again (first on line " + std::to_string(first->second) + ")");
        }
        if (has_control_character(entry.value)) {
            return fail("the value of \"" + escaped(entry.key) + "\" holds a control character: \"" + escaped(entry.value) + "\"");
        }
        std::string message;
        if (!apply(entry, applies, settings, message)) {
            return fail(message);
        }
        set_here[once] = number;
    }
    return true;
}

bool complete_settings(const Settings& settings, const std::string& names, std::string& error)
{
    for (const auto& [key, setting] : {std::pair{"install", &settings.install}, std::pair{"game", &settings.game}}) {
        if (setting->where.empty()) {
            error = "no \"" + std::string(key) + "\" line in " + names;
            return false;
        }
        if (setting->value.empty()) {
            error = escaped(setting->where) + ": \"" + key + "\" has no value";
            return false;
        }
    }
    struct Line {
        std::string text;
        const Setting* from;
    } lines[] = {{settings.install.value, &settings.install},
                 {with_nosound(settings), settings.nosound.value.empty() ? &settings.game : &settings.nosound}};
    for (const Line& line : lines) {
        if (command_tail(line.text).size() > COMMAND_TAIL_LIMIT) {
            error = escaped(line.from->where) + ": the command line \"" + escaped(line.text) + "\" passes DOS's " +
                    std::to_string(COMMAND_TAIL_LIMIT) + " bytes after the program's name";
            return false;
        }
    }
    return true;
}

std::string with_nosound(const Settings& settings)
{
    return settings.nosound.value.empty() ? settings.game.value : settings.game.value + " " + settings.nosound.value;
}

int open_regular_file(const std::string& path, std::string& error)
{
    // Opened without waiting, then looked at: a FIFO would block the open.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + escaped(path) + ": " + std::strerror(errno);
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        error = escaped(path) + " is not a regular file";
        return -1;
    }
    return fd;
}

bool read_regular_file(const std::string& path, std::size_t limit, std::string& text, std::string& error)
{
    int fd = open_regular_file(path, error);
    if (fd < 0) {
        return false;
    }
    text.clear();
    char block[4096];
    ssize_t count;
    while (text.size() <= limit && (count = read(fd, block, sizeof block)) != 0) {
        if (count < 0 && errno != EINTR) {
            error = "cannot read " + escaped(path) + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        text.append(block, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    close(fd);
    if (text.size() > limit) {
        error = escaped(path) + " is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

std::vector<std::string> command_words(const std::string& line)
{
    std::vector<std::string> words;
    bool in_word = false, quoted = false;
    for (char c : line) {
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
