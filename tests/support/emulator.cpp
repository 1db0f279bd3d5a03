/*
 * Wraps a libvterm terminal so that tests can feed it a program's output and look at the resulting
 * screen. Bytes go in through feed, which holds back an unfinished UTF-8 character for the next
 * call; cells, text, cursor and pen are then read from libvterm on request. Cursor visibility and
 * the alternate screen are instead remembered from its property callback. Key presses, and replies
 * that libvterm makes itself, come out through on_output.
 */
#include "emulator.h"

namespace {

// The shifts bind tighter than the |. U+20AC takes the third branch and gives E2 82 AC.
void append_utf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A colour given as RGB also comes out as DEFAULT_COLOUR, since it has no palette index.
int colour_index(const VTermColor& colour, bool default_colour)
{
    if (default_colour || !VTERM_COLOR_IS_INDEXED(&colour)) {
        return Emulator::DEFAULT_COLOUR;
    }
    return colour.indexed.idx;
}

} // namespace

Emulator::Emulator(int columns, int rows) : columns_(columns), rows_(rows)
{
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, on_vterm_output, this);
    screen_ = vterm_obtain_screen(vterm_);
    // Static because libvterm keeps the pointer, not a copy. The fourth slot is the one for
    // property changes.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, on_property, nullptr, nullptr, nullptr, nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    // Reset comes after the callbacks are set, so that the properties it sets reach on_property.
    vterm_screen_reset(screen_, 1);
}

Emulator::~Emulator() { vterm_free(vterm_); }

void Emulator::feed(std::string_view bytes)
{
    // libvterm 0.1.4 loses a UTF-8 character that one write ends in the
    // middle of, and shows U+FFFD at the next text instead: a character cut
    // by the reads waits for the rest of it.
    std::string text = incomplete_ + std::string(bytes);
    // Steps back over at most three continuation bytes, which leaves the possible lead byte at
    // start - 1.
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    std::size_t cut = text.size();
    if (start > 0) {
        auto lead = static_cast<unsigned char>(text[start - 1]);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // After E2 82 the lead asks for 3 bytes and only 2 are there, so cut is 0 and both wait.
        // Once AC follows, the length fits and all three go in.
        if (length > text.size() - (start - 1)) {
            cut = start - 1;
        }
    }
    incomplete_ = text.substr(cut);
    vterm_input_write(vterm_, text.data(), cut);
}

void Emulator::resize(int columns, int rows)
{
    // row_text and screen_text take their bounds from these, so they must change together with
    // libvterm's size.
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vterm_, rows, columns);
}

void Emulator::press(VTermKey key) { vterm_keyboard_key(vterm_, key, VTERM_MOD_NONE); }

Emulator::Cell Emulator::cell(int column, int row) const
{
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, {row, column}, &cell);
    // libvterm marks a cell never written with character 0, read here as a space. Only the first
    // character of a cell is kept, without combining marks.
    return {cell.chars[0] != 0 ? cell.chars[0] : U' ',
            colour_index(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)),
            colour_index(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)), cell.attrs.bold != 0,
            cell.attrs.blink != 0, cell.attrs.reverse != 0};
}

std::string Emulator::text(int column, int row, int length) const
{
    std::string text;
    for (int end = column + length; column < end; ++column) {
        append_utf8(text, cell(column, row).glyph);
    }
    return text;
}

std::string Emulator::row_text(int row) const
{
    std::string row_text = text(0, row, columns_);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    return row_text.erase(row_text.find_last_not_of(' ') + 1);
}

std::string Emulator::screen_text() const
{
    std::string text;
    for (int row = 0; row < rows_; ++row) {
        text += row_text(row) + "\n";
    }
    return text;
}

Emulator::Cursor Emulator::cursor() const
{
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return {position.col, position.row, cursor_visible_};
}

bool Emulator::pen_is_default() const
{
    const VTermState* state = vterm_obtain_state(vterm_);
    for (VTermAttr attribute : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE, VTERM_ATTR_UNDERLINE}) {
        VTermValue value{};
        vterm_state_get_penattr(state, attribute, &value);
        // VTermValue is a union: underline is stored as a number and the other three as booleans,
        // so each must be read through its own member.
        if (attribute == VTERM_ATTR_UNDERLINE ? value.number != 0 : value.boolean != 0) {
            return false;
        }
    }
    for (VTermAttr attribute : {VTERM_ATTR_FOREGROUND, VTERM_ATTR_BACKGROUND}) {
        VTermValue value{};
        vterm_state_get_penattr(state, attribute, &value);
        bool foreground = attribute == VTERM_ATTR_FOREGROUND;
        if (foreground ? !VTERM_COLOR_IS_DEFAULT_FG(&value.color) : !VTERM_COLOR_IS_DEFAULT_BG(&value.color)) {
            return false;
        }
    }
    return true;
}

int Emulator::on_property(VTermProp property, VTermValue* value, void* user)
{
    auto* emulator = static_cast<Emulator*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) {
        emulator->cursor_visible_ = value->boolean;
    } else if (property == VTERM_PROP_ALTSCREEN) {
        emulator->alternate_screen_ = value->boolean;
    }
    // Nonzero tells libvterm that the property was handled.
    return 1;
}

void Emulator::on_vterm_output(const char* bytes, std::size_t length, void* user)
{
    auto* emulator = static_cast<Emulator*>(user);
    // Without a listener the bytes are dropped; calling an empty std::function would throw through
    // libvterm's C code.
    if (emulator->on_output) {
        emulator->on_output({bytes, length});
    }
}
