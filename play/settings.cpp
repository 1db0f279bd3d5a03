#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace play {

namespace {

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool has_control_character(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; });
}

} // namespace

bool parse_settings(const std::string& text, const std::string& name, Settings& settings, std::string& error)
{
    struct Key {
        const char* name;
        std::string* value;
        int line;  // where it was set, 0 while it is not
    };
    std::string emulator;
    Key keys[] = {{"emulator", &emulator, 0},
                  {"install", &settings.install, 0},
                  {"game", &settings.game, 0},
                  {"nosound", &settings.nosound, 0}};
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        ++number;
        auto fail = [&](const std::string& message) {
            error = name + ":" + std::to_string(number) + ": " + message;
            return false;
        };
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return fail("not a \"key = value\" line");
        }
        std::string key = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        auto known = std::find_if(std::begin(keys), std::end(keys), [&](const Key& k) { return key == k.name; });
        if (known == std::end(keys)) {
            return fail(key.empty() ? "no key before \"=\"" : "unknown key \"" + key + "\"");
        }
        if (known->line != 0) {
            return fail("\"" + key + "\" is set again (first on line " + std::to_string(known->line) + ")");
        }
        if (has_control_character(value)) {
            return fail("the value of \"" + key + "\" holds a control character");
        }
        if (value.empty() && known->value != &settings.nosound) {
            return fail("\"" + key + "\" has no value");
        }
        known->line = number;
        *known->value = value;
    }
    if (emulator == "wine") {
        settings.emulator = Settings::Emulator::wine;
    } else if (!emulator.empty() && emulator != "dosbox") {
        error = name + ":" + std::to_string(keys[0].line) + ": \"emulator\" is dosbox or wine, not \"" + emulator +
                "\"";
        return false;
    }
    for (const Key& key : keys) {
        if (key.line == 0 && (key.value == &settings.install || key.value == &settings.game)) {
            error = name + ": no \"" + key.name + "\" line";
            return false;
        }
    }
    return true;
}

bool read_regular_file(const std::string& path, std::size_t limit, std::string& text, std::string& error)
{
    // Opened without waiting, then looked at: a FIFO would block the open.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status;
    bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    text.clear();
    if (regular) {
        char block[4096];
        ssize_t count;
        while (text.size() <= limit && (count = read(fd, block, sizeof block)) != 0) {
            if (count < 0 && errno != EINTR) {
                error = "cannot read " + path + ": " + std::strerror(errno);
                close(fd);
                return false;
            }
            text.append(block, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        }
    }
    close(fd);
    if (!regular) {
        error = path + " is not a regular file";
    } else if (text.size() > limit) {
        error = path + " is larger than " + std::to_string(limit) + " bytes";
    }
    return regular && text.size() <= limit;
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
