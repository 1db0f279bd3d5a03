#include "terminal_caps.h"

#include <cerrno>
#include <cstring>

#include "pc.h"

// The terminfo layer of ncurses only: the console draws its own frames.
// Last, for its macros are named as the capabilities are (columns, lines).
#include <term.h>

namespace {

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
    const char* const values[CAP_COUNT] = {
        clear_screen,     cursor_address,      column_address,   row_address,     parm_right_cursor,
        erase_chars,      parm_delete_line,    parm_insert_line, delete_line,     insert_line,
        exit_attribute_mode, enter_bold_mode,  enter_blink_mode, enter_reverse_mode, set_a_foreground,
        set_a_background, orig_pair,           enter_alt_charset_mode, exit_alt_charset_mode, ena_acs,
        acs_chars,        cursor_invisible,    cursor_normal,    exit_am_mode,    enter_am_mode,
        enter_ca_mode,    exit_ca_mode,        keypad_xmit,      keypad_local,    bell,
    };
    std::size_t used = 0;
    for (int i = 0; i < CAP_COUNT; ++i) {
        // Absent or cancelled.
        bool present = values[i] != nullptr && values[i] != reinterpret_cast<const char*>(-1);
        raw_[i] = present ? values[i] : nullptr;
        strings_[i] = {};
        if (present) {
            std::size_t size = without_delays(raw_[i], pool_ + used, sizeof pool_ - used);
            if (size <= sizeof pool_ - used) {
                strings_[i] = {pool_ + used, size};
                used += size;
            }
        }
    }
    back_colour_erase = back_color_erase;
    auto_margins = auto_right_margin;
    eats_newline = eat_newline_glitch;
    colours = max_colors;
    return true;
}

Seq TerminalCaps::with(Capability capability, int a, int b) const
{
    if (raw_[capability] == nullptr) {
        return Seq();
    }
    const char* filled = tiparm(raw_[capability], a, b);
    if (filled == nullptr) {
        pc_fail("Not enough memory to show the screen");
    }
    char bytes[Seq::CAPACITY];
    std::size_t size = without_delays(filled, bytes, sizeof bytes);
    return size <= sizeof bytes ? Seq(std::string_view(bytes, size)) : Seq::too_long();
}
