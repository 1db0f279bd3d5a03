#include "terminal_caps.h"

#include <cerrno>
#include <cstring>

// The terminfo layer of ncurses only: the console draws its own frames.
#include <term.h>

namespace {

constexpr const char* NAMES[CAP_COUNT] = {
    "clear", "cup",   "hpa",   "vpa",   "cuf",   "ech",   "dl",    "il",   "dl1",   "il1",
    "sgr0",  "bold",  "blink", "rev",   "setaf", "setab", "op",    "smacs", "rmacs", "enacs",
    "acsc",  "civis", "cnorm", "rmam",  "smam",  "smcup", "rmcup", "smkx", "rmkx",  "bel",
};

const char* string_capability(const char* name)
{
    const char* value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

// Terminfo's delays are for real serial lines, which tputs would pad; a
// pseudo-terminal or an emulator needs none. Copies text to out without
// them and returns how many bytes that took.
std::size_t without_delays(const char* text, char* out, std::size_t room)
{
    std::size_t size = 0;
    while (*text != '\0') {
        if (text[0] == '$' && text[1] == '<') {
            const char* end = std::strchr(text, '>');
            if (end == nullptr) {
                break;
            }
            text = end + 1;
            continue;
        }
        if (size == room) {
            return room + 1;
        }
        out[size++] = *text++;
    }
    return size;
}

} // namespace

Seq& Seq::append(std::string_view text)
{
    if (spoilt_ || text.size() > CAPACITY - size_) {
        return spoil();
    }
    if (text.empty()) {
        return *this;
    }
    std::memcpy(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
    return *this;
}

Seq& Seq::spoil()
{
    spoilt_ = true;
    size_ = 0;
    return *this;
}

Seq Seq::too_long() { return Seq().spoil(); }

const char* TerminalCaps::name(Capability capability) { return NAMES[capability]; }

bool TerminalCaps::load(const char* type, int fd)
{
    if (cur_term != nullptr) {
        del_curterm(cur_term);
    }
    int error = 0;
    errno = 0;
    if (setupterm(type, fd, &error) != 0) {
        return false;
    }
    std::size_t used = 0;
    for (int i = 0; i < CAP_COUNT; ++i) {
        raw_[i] = string_capability(NAMES[i]);
        strings_[i] = {};
        if (raw_[i] != nullptr) {
            std::size_t size = without_delays(raw_[i], pool_ + used, sizeof pool_ - used);
            if (size <= sizeof pool_ - used) {
                strings_[i] = {pool_ + used, size};
                used += size;
            }
        }
    }
    back_colour_erase = tigetflag("bce") > 0;
    auto_margins = tigetflag("am") > 0;
    eats_newline = tigetflag("xenl") > 0;
    colours = tigetnum("colors");
    return true;
}

Seq TerminalCaps::with(Capability capability, int a, int b) const
{
    if (raw_[capability] == nullptr) {
        return Seq();
    }
    char bytes[Seq::CAPACITY];
    std::size_t size = without_delays(tiparm(raw_[capability], a, b), bytes, sizeof bytes);
    return size <= sizeof bytes ? Seq(std::string_view(bytes, size)) : Seq::too_long();
}
