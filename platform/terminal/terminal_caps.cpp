#include "terminal_caps.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "pc.h"

// The terminfo layer of ncurses only: the console draws its own frames.
// Last, for its macros are named as the capabilities are (columns, lines).
#include <term.h>

namespace {

// Terminfo's delays are for real serial lines, which tputs would pad; a
// pseudo-terminal or an emulator needs none. Copies text to out without
// them and returns how many bytes that took: room + 1 when they would not
// fit.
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

// What the console uses of each capability: the terminfo string, how many
// numbers it fills in (none: it is sent as it is, as tputs would send it,
// a % included), and what must be kept for it to be used: a capability
// that sets a state of the terminal is used only where the one that puts
// the state back is there too, or the terminal would be left in it.
struct Description {
    Capability capability;
    int parameters;
    char* (*string)();  // of the description loaded last
    Capability needs = CAP_COUNT;
};

constexpr Description descriptions[] = {
    {CAP_CLEAR, 0, [] { return clear_screen; }},
    {CAP_CUP, 2, [] { return cursor_address; }},
    {CAP_HPA, 1, [] { return column_address; }},
    {CAP_VPA, 1, [] { return row_address; }},
    {CAP_CUF, 1, [] { return parm_right_cursor; }},
    {CAP_ECH, 1, [] { return erase_chars; }},
    {CAP_DL, 1, [] { return parm_delete_line; }},
    {CAP_IL, 1, [] { return parm_insert_line; }},
    {CAP_DL1, 0, [] { return delete_line; }},
    {CAP_IL1, 0, [] { return insert_line; }},
    {CAP_SGR0, 0, [] { return exit_attribute_mode; }},
    {CAP_BOLD, 0, [] { return enter_bold_mode; }, CAP_SGR0},
    {CAP_BLINK, 0, [] { return enter_blink_mode; }, CAP_SGR0},
    {CAP_REV, 0, [] { return enter_reverse_mode; }, CAP_SGR0},
    {CAP_SETAF, 1, [] { return set_a_foreground; }, CAP_SGR0},
    {CAP_SETAB, 1, [] { return set_a_background; }, CAP_SGR0},
    {CAP_OP, 0, [] { return orig_pair; }},
    {CAP_SMACS, 0, [] { return enter_alt_charset_mode; }, CAP_RMACS},
    {CAP_RMACS, 0, [] { return exit_alt_charset_mode; }},
    {CAP_ENACS, 0, [] { return ena_acs; }, CAP_SMACS},
    {CAP_ACSC, 0, [] { return acs_chars; }},
    {CAP_CIVIS, 0, [] { return cursor_invisible; }, CAP_CNORM},
    {CAP_CNORM, 0, [] { return cursor_normal; }},
    {CAP_RMAM, 0, [] { return exit_am_mode; }, CAP_SMAM},
    {CAP_SMAM, 0, [] { return enter_am_mode; }},
    {CAP_SMCUP, 0, [] { return enter_ca_mode; }, CAP_RMCUP},
    {CAP_RMCUP, 0, [] { return exit_ca_mode; }},
    {CAP_SMKX, 0, [] { return keypad_xmit; }, CAP_RMKX},
    {CAP_RMKX, 0, [] { return keypad_local; }},
    {CAP_BEL, 0, [] { return bell; }},
};

constexpr bool one_description_per_capability()
{
    for (std::size_t i = 0; i < std::size(descriptions); ++i) {
        if (descriptions[i].capability != static_cast<int>(i)) {
            return false;
        }
    }
    return std::size(descriptions) == CAP_COUNT;
}
static_assert(one_description_per_capability(), "one description for each capability, in the order of Capability");

} // namespace

std::optional<std::size_t> filled_length(std::string_view text, int given)
{
    // The conditionals open at this point, innermost last: the part each is
    // in, the length before it, the length along it up to its last
    // condition, and its longest branch yet. Deeper nesting than any
    // terminal's description has is refused.
    enum class Part { condition, then, otherwise };
    struct Conditional {
        Part part;
        std::size_t before, condition, longest;
    };
    std::array<Conditional, 16> open;
    std::size_t depth = 0;
    std::size_t length = 0;
    auto close = [&] {
        Conditional& innermost = open[--depth];
        length = innermost.before + std::max(innermost.longest, length);
    };
    std::size_t i = 0;
    auto at = [text](std::size_t k) { return k < text.size() ? text[k] : '\0'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // A width or precision; tiparm drops those beyond four digits.
    auto number = [&](std::size_t& value) {
        std::size_t first = i;
        for (value = 0; digit(at(i)); ++i) {
            value = value * 10 + static_cast<std::size_t>(at(i) - '0');
        }
        return i - first <= 4;
    };
    // Operations on the stack and on the parameters, which give nothing.
    constexpr std::string_view SILENT = "+-*/m&|^=><AO!~i";
    // Tiparm divides whatever the stack holds, and the least int divided by
    // -1 traps: a division is taken only by a positive constant pushed just
    // before it, as every description that divides has it.
    bool divisor_pushed = false;
    while (i < text.size()) {
        bool divisor = divisor_pushed;
        divisor_pushed = false;
        if (text[i++] != '%') {
            ++length;
            continue;
        }
        char operation = at(i++);
        if ((operation == '/' || operation == 'm') && !divisor) {
            return std::nullopt;
        }
        if (operation != '\0' && SILENT.find(operation) != std::string_view::npos) {
            continue;
        }
        switch (operation) {
        case '%':
        case 'c':
            ++length;
            break;
        case 'p':
            if (at(i) < '1' || at(i) > '0' + given) {
                return std::nullopt;
            }
            ++i;
            break;
        case 'P':
        case 'g': {
            char variable = at(i++);
            if (!(variable >= 'a' && variable <= 'z') && !(variable >= 'A' && variable <= 'Z')) {
                return std::nullopt;
            }
            break;
        }
        case '\'':
            if (i >= text.size() || at(i + 1) != '\'') {
                return std::nullopt;
            }
            // A char, which is signed here: a byte from 0x80 is negative.
            divisor_pushed = at(i) > 0;
            i += 2;
            break;
        case '{': {
            // No more digits than an int holds.
            std::size_t first = i;
            bool positive = false;
            while (digit(at(i)) && i - first < 9) {
                positive = positive || at(i) != '0';
                ++i;
            }
            if (i == first || at(i++) != '}') {
                return std::nullopt;
            }
            divisor_pushed = positive;
            break;
        }
        case '?':
            if (depth == open.size()) {
                return std::nullopt;
            }
            open[depth++] = {Part::condition, length, 0, 0};
            length = 0;
            break;
        case 't':
            if (depth == 0 || open[depth - 1].part == Part::then) {
                return std::nullopt;
            }
            open[depth - 1].part = Part::then;
            open[depth - 1].condition = length;
            break;
        case 'e':
            if (depth == 0 || open[depth - 1].part != Part::then) {
                return std::nullopt;
            }
            open[depth - 1].part = Part::otherwise;
            open[depth - 1].longest = std::max(open[depth - 1].longest, length);
            length = open[depth - 1].condition;
            break;
        case ';':
            if (depth == 0 || open[depth - 1].part == Part::condition) {
                return std::nullopt;
            }
            close();
            break;
        default: {
            // %[[:]flags][width[.precision]][doxX]: after a colon a minus is
            // a flag, else the operator. A plus flag tiparm would take for
            // the operator too.
            bool minus = operation == ':';
            if (!minus) {
                --i;
            }
            bool prefixed = false;
            for (; at(i) == '#' || at(i) == ' ' || (minus && at(i) == '-'); ++i) {
                prefixed = prefixed || at(i) == '#';
            }
            std::size_t width = 0, precision = 0;
            if (!number(width)) {
                return std::nullopt;
            }
            if (at(i) == '.') {
                ++i;
                if (!number(precision)) {
                    return std::nullopt;
                }
            }
            // The most characters of an int, its sign or prefix included.
            std::size_t most = 0;
            switch (at(i++)) {
            case 'd':
                most = 11;
                break;
            case 'o':
                most = prefixed ? 12 : 11;
                break;
            case 'x':
            case 'X':
                most = prefixed ? 10 : 8;
                break;
            default:
                return std::nullopt;
            }
            length += std::max({width, precision + 2, most});
        }
        }
    }
    // Tiparm ends a conditional left open where the string ends.
    while (depth > 0) {
        close();
    }
    return length;
}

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
    // Read from the description itself rather than looked up by name:
    // the look-up allocates, and fails badly when memory is short.
    std::size_t used = 0;
    for (const Description& description : descriptions) {
        const char* string = description.string();
        Capability capability = description.capability;
        drop(capability);
        // Absent or cancelled.
        if (string == nullptr || string == reinterpret_cast<const char*>(-1)) {
            continue;
        }
        if (description.parameters > 0) {
            std::optional<std::size_t> length = filled_length(string, description.parameters);
            if (length && *length <= Seq::CAPACITY) {
                filled_[capability] = string;
            }
            continue;
        }
        std::size_t size = without_delays(string, pool_ + used, LONGEST);
        if (size <= LONGEST) {
            strings_[capability] = {pool_ + used, size};
            used += size;
        }
    }
    // Until no more are dropped: one dropped may be needed by another.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const Description& description : descriptions) {
            if (description.needs != CAP_COUNT && has(description.capability) && !has(description.needs)) {
                drop(description.capability);
                dropped = true;
            }
        }
    }
    back_colour_erase = back_color_erase;
    auto_margins = auto_right_margin;
    eats_newline = eat_newline_glitch;
    colours = max_colors;
    return true;
}

void TerminalCaps::drop(Capability capability)
{
    strings_[capability] = {};
    filled_[capability] = nullptr;
}

Seq TerminalCaps::with(Capability capability, int a, int b) const
{
    if (filled_[capability] == nullptr) {
        return Seq();
    }
    const char* filled = tiparm(filled_[capability], a, b);
    if (filled == nullptr) {
        pc_fail("Not enough memory to show the screen");
    }
    char bytes[Seq::CAPACITY];
    std::size_t size = without_delays(filled, bytes, sizeof bytes);
    return size <= sizeof bytes ? Seq(std::string_view(bytes, size)) : Seq::too_long();
}
