#include "screen_writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <unistd.h>

#include "cp437.h"

namespace {

// The VGA colour order (blue first) in the terminal's ANSI order (red first).
constexpr int TERMINAL_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr unsigned BOLD = 1, BLINK = 2, REVERSE = 4;

constexpr std::uint16_t BLANK_CHARACTER = 0x20;

// Cancels a sequence in progress, so that what follows it is read afresh.
constexpr std::string_view CANCEL = "\030";
// xterm's alternate scroll mode: saved and set on taking the terminal,
// restored on giving it back. Terminfo has no name for it.
constexpr std::string_view ALTERNATE_SCROLL_ON = "\033[?1007s\033[?1007h";
constexpr std::string_view ALTERNATE_SCROLL_RESTORE = "\033[?1007r";

// Whether the locale can show a code point, one column wide.
bool displayable(char32_t code_point)
{
    if (code_point < 0x80) {
        return true;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    wchar_t character = static_cast<wchar_t>(code_point);
    return wcwidth(character) == 1 && std::wcrtomb(bytes, character, &state) != static_cast<std::size_t>(-1);
}

ScreenWriter::Glyph glyph_of(std::string_view bytes, bool alternate)
{
    ScreenWriter::Glyph glyph;
    glyph.size = static_cast<std::uint8_t>(std::min(bytes.size(), sizeof glyph.bytes));
    std::memcpy(glyph.bytes, bytes.data(), glyph.size);
    glyph.alternate = alternate;
    return glyph;
}

} // namespace

ScreenWriter::Glyphs glyphs_for(const TerminalCaps& caps)
{
    char line_drawing[128] = {};
    std::string_view pairs = caps[CAP_ACSC];
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        line_drawing[pairs[i] & 0x7F] = pairs[i + 1];
    }
    ScreenWriter::Glyphs glyphs;
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        char32_t glyph = cp437_glyph(b);
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        char letter = cp437_line_drawing(b);
        std::size_t n = displayable(glyph) ? std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state) : 0;
        if (n > 0 && n <= sizeof glyphs[b].bytes) {
            glyphs[b] = glyph_of({bytes, n}, false);
        } else if (letter != 0 && line_drawing[static_cast<unsigned char>(letter)] != 0 && caps.has(CAP_SMACS)) {
            glyphs[b] = glyph_of({&line_drawing[static_cast<unsigned char>(letter)], 1}, true);
        } else {
            char ascii = cp437_ascii(b);
            glyphs[b] = glyph_of({&ascii, 1}, false);
        }
    }
    return glyphs;
}

void ScreenWriter::setup(int fd, const TerminalCaps& caps, const Glyphs& glyphs)
{
    fd_ = fd;
    caps_ = &caps;
    last_cell_scrolls_ = caps.auto_margins && !caps.eats_newline;
    colours_ = 0;
    if (caps.colours >= 8 && caps.has(CAP_SETAF) && caps.has(CAP_SETAB)) {
        colours_ = caps.colours >= 16 ? 16 : 8;
    }
    glyphs_ = glyphs;

    give_back_size_ = 0;
    static_assert(sizeof give_back_ >= CANCEL.size() + ALTERNATE_SCROLL_RESTORE.size() + 7 * TerminalCaps::LONGEST);
    auto add = [this](std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        std::size_t n = std::min(bytes.size(), sizeof give_back_ - give_back_size_);
        std::memcpy(give_back_ + give_back_size_, bytes.data(), n);
        give_back_size_ += n;
    };
    add(CANCEL);
    add(caps[CAP_SGR0]);
    if (caps[CAP_SGR0].find(caps[CAP_RMACS]) == std::string_view::npos) {
        add(caps[CAP_RMACS]);
    }
    add(caps[CAP_OP]);
    add(caps[CAP_CNORM]);
    add(caps[CAP_RMKX]);
    if (caps.has(CAP_SMCUP)) {
        add(ALTERNATE_SCROLL_RESTORE);
        add(caps[CAP_RMCUP]);
        // Leaving the alternate screen restores the cursor saved there, and
        // some terminals take its visibility to be part of it.
        add(caps[CAP_CNORM]);
    } else {
        // Without an alternate screen the menu would stay on the normal one.
        add(caps[CAP_CLEAR]);
    }
    forget();
}

void ScreenWriter::forget()
{
    known_ = false;
    attribute_ = -1;
    alternate_ = false;
    column_ = row_ = -1;
    cursor_visible_ = -1;
}

void ScreenWriter::take()
{
    emit(CAP_SMCUP);
    if (caps_->has(CAP_SMCUP)) {
        emit(ALTERNATE_SCROLL_ON);
    }
    // Keypad application mode, where the terminal tells the numeric keypad
    // from the cursor block.
    emit(CAP_SMKX);
    emit(CAP_ENACS);
    flush();
    forget();
}

void ScreenWriter::give_back()
{
    emit(give_back_bytes().substr(CANCEL.size()));
    flush();
    forget();
}

void ScreenWriter::bell()
{
    emit(CAP_BEL);
    flush();
}

ScreenWriter::Style ScreenWriter::style_of(std::uint8_t attribute) const
{
    Style style;
    if (attribute & 0x80) {
        style.flags |= BLINK;
    }
    int foreground = attribute & 0x0F;
    int background = attribute >> 4 & 0x07;
    bool bright = foreground & 0x08;
    if (colours_ == 0) {
        style.flags |= (background != 0 ? REVERSE : 0) | (bright ? BOLD : 0);
        return style;
    }
    style.foreground = TERMINAL_COLOUR[foreground & 0x07];
    if (bright && colours_ == 16) {
        style.foreground += 8;
    } else if (bright) {
        style.flags |= BOLD;
    }
    style.background = TERMINAL_COLOUR[background];
    return style;
}

void ScreenWriter::emit(std::string_view bytes)
{
    if (bytes.empty()) {
        return;  // an absent capability, whose data may be null
    }
    if (bytes.size() > sizeof out_ - out_size_) {
        flush();
    }
    std::size_t n = std::min(bytes.size(), sizeof out_);
    std::memcpy(out_ + out_size_, bytes.data(), n);
    out_size_ += n;
}

void ScreenWriter::set_attribute(std::uint8_t attribute)
{
    if (attribute_ == attribute) {
        return;
    }
    Style wanted = style_of(attribute);
    Style now = attribute_ < 0 ? Style{-2, -2, ~0u} : style_of(static_cast<std::uint8_t>(attribute_));
    // Bold, blink and reverse can only be turned off all together.
    if (now.flags & ~wanted.flags) {
        reset_attributes();
        now = Style{};
    }
    unsigned added = wanted.flags & ~now.flags;
    if (added & BOLD) {
        emit(CAP_BOLD);
    }
    if (added & BLINK) {
        emit(CAP_BLINK);
    }
    if (added & REVERSE) {
        emit(CAP_REV);
    }
    if (wanted.foreground >= 0 && wanted.foreground != now.foreground) {
        emit(caps_->with(CAP_SETAF, wanted.foreground).view());
    }
    if (wanted.background >= 0 && wanted.background != now.background) {
        emit(caps_->with(CAP_SETAB, wanted.background).view());
    }
    attribute_ = attribute;
}

void ScreenWriter::reset_attributes()
{
    emit(CAP_SGR0);
    attribute_ = -1;
    // Where the reset also leaves the alternate character set.
    if (caps_->has(CAP_RMACS) && (*caps_)[CAP_SGR0].find((*caps_)[CAP_RMACS]) != std::string_view::npos) {
        alternate_ = false;
    }
}

void ScreenWriter::set_alternate(bool on)
{
    if (alternate_ != on) {
        emit(on ? CAP_SMACS : CAP_RMACS);
        alternate_ = on;
    }
}

void ScreenWriter::put_cell(int column, int row, std::uint16_t cell)
{
    const Glyph& glyph = glyphs_[cell & 0xFF];
    set_attribute(static_cast<std::uint8_t>(cell >> 8));
    set_alternate(glyph.alternate);
    emit(glyph.view());
    shown(column, row) = cell;
    // Past the last column the cursor waits for the next character, which
    // terminals handle differently: from there only absolute moves.
    column_ = column + 1 < screen_width_ ? column + 1 : -1;
}

// The cheapest way along a row from one column to another: an absolute
// column, a step right, or the cells in between written again as they are
// shown. Empty when the terminal offers none.
Seq ScreenWriter::move_within_row(int row, int from, int to) const
{
    Seq best = caps_->with(CAP_HPA, to);
    if (to > from && caps_->has(CAP_CUF)) {
        Seq step = caps_->with(CAP_CUF, to - from);
        if (best.empty() || step.cost() < best.cost()) {
            best = step;
        }
    }
    if (to < from) {
        return best;
    }
    Seq again;
    for (int c = from; c < to; ++c) {
        std::uint16_t cell = shown(c, row);
        const Glyph& glyph = glyphs_[cell & 0xFF];
        if (cell >> 8 != attribute_ || glyph.alternate != alternate_) {
            return best;
        }
        again.append(glyph.view());
        if (!best.empty() && again.cost() >= best.cost()) {
            return best;
        }
    }
    return again;
}

void ScreenWriter::move_to(int column, int row)
{
    if (row_ == row && column_ == column) {
        return;
    }
    Seq best = caps_->with(CAP_CUP, row, column);
    auto consider = [&best](std::string_view first, const Seq& along, bool possible) {
        Seq candidate(first);
        candidate.append(along);
        if (possible && candidate.cost() < best.cost()) {
            best = candidate;
        }
    };
    // Along a row from a known column, or from the start of the line.
    auto from = [&](int start, std::string_view first) {
        Seq along = column == start ? Seq() : move_within_row(row, start, column);
        consider(first, along, column == start || !along.empty());
    };
    if (column_ >= 0 && row_ == row) {
        from(column_, "");
    }
    if (row_ == row) {
        from(0, "\r");
    }
    // A line feed moves down a line, in the same column: the console keeps
    // the terminal driver from adding a carriage return to it.
    if (row_ >= 0 && row == row_ + 1) {
        from(0, "\r\n");
        if (column_ >= 0) {
            from(column_, "\n");
        }
    }
    if (caps_->has(CAP_VPA)) {
        Seq vpa = caps_->with(CAP_VPA, row);
        if (column_ >= 0) {
            from(column_, vpa.view());
        }
        Seq home_vpa("\r");
        from(0, home_vpa.append(vpa).view());
    }
    emit(best.view());
    column_ = column;
    row_ = row;
}

void ScreenWriter::wipe(std::uint16_t blank, bool fills_screen)
{
    // On a terminal larger than the mode, what lies beyond the mode keeps
    // the terminal's own colours: it is cleared in those.
    bool in_blank = fills_screen && caps_->back_colour_erase;
    if (in_blank) {
        set_attribute(static_cast<std::uint8_t>(blank >> 8));
    } else {
        reset_attributes();
    }
    emit(CAP_CLEAR);
    column_ = row_ = 0;
    // Cleared to colours that no cell of ours stands for, every cell is sent.
    std::fill_n(shown_.begin(), shown_width_ * shown_height_, in_blank ? blank : static_cast<std::uint16_t>(~blank));
}

// A band of rows that moved by the same number of rows since they were
// shown is moved by the terminal itself, deleting lines above it and
// inserting them below, or the other way round.
bool ScreenWriter::find_shift(const DisplayView& display, int width, int height)
{
    const TerminalCaps& caps = *caps_;
    if (!caps.back_colour_erase || (!caps.has(CAP_DL) && !caps.has(CAP_DL1)) ||
        (!caps.has(CAP_IL) && !caps.has(CAP_IL1)) || height < 3) {
        return false;
    }
    auto same = [&](int new_row, int old_row) {
        const std::uint16_t* cells = display.cells + new_row * display.columns;
        return std::equal(cells, cells + width, shown_.begin() + old_row * shown_width_);
    };
    int best_length = 1, best_top = 0, best_shift = 0;
    // Beyond one row only with the forms that take a count.
    int farthest = caps.has(CAP_DL) && caps.has(CAP_IL) ? height - 2 : 1;
    for (int shift = -farthest; shift <= farthest; ++shift) {
        if (shift == 0) {
            continue;
        }
        int run = 0;
        for (int r = 0; r < height; ++r) {
            int old_row = r + shift;
            bool moved = old_row >= 0 && old_row < height && same(r, old_row) && !same(r, r);
            run = moved ? run + 1 : 0;
            if (run > best_length) {
                best_length = run;
                best_top = r - run + 1;
                best_shift = shift;
            }
        }
    }
    if (best_shift == 0) {
        return false;
    }
    std::uint16_t blank = static_cast<std::uint16_t>(BLANK_CHARACTER | (display.cell(0, best_top) & 0xFF00));
    scroll_band(best_top, best_top + best_length - 1, best_shift, blank, width);
    return true;
}

void ScreenWriter::scroll_band(int top, int bottom, int shift, std::uint16_t blank, int width)
{
    int n = std::abs(shift);
    auto lines = [this, n](Capability one, Capability many) {
        return n == 1 && caps_->has(one) ? Seq((*caps_)[one]) : caps_->with(many, n);
    };
    Seq remove = lines(CAP_DL1, CAP_DL);
    Seq insert = lines(CAP_IL1, CAP_IL);
    // The lines that come in take the current background.
    set_attribute(static_cast<std::uint8_t>(blank >> 8));
    auto row_of = [this](int r) { return shown_.begin() + r * shown_width_; };
    if (shift > 0) {
        // Rows top + n .. bottom + n go up to top .. bottom.
        move_to(0, top);
        emit(remove.view());
        move_to(0, bottom + 1);
        emit(insert.view());
        for (int r = top; r <= bottom; ++r) {
            std::copy(row_of(r + n), row_of(r + n) + width, row_of(r));
        }
        for (int r = bottom + 1; r <= bottom + n; ++r) {
            std::fill(row_of(r), row_of(r) + width, blank);
        }
    } else {
        // Rows top - n .. bottom - n go down to top .. bottom.
        move_to(0, bottom - n + 1);
        emit(remove.view());
        move_to(0, top - n);
        emit(insert.view());
        for (int r = bottom; r >= top; --r) {
            std::copy(row_of(r - n), row_of(r - n) + width, row_of(r));
        }
        for (int r = top - n; r < top; ++r) {
            std::fill(row_of(r), row_of(r) + width, blank);
        }
    }
}

void ScreenWriter::write_row(const DisplayView& display, int r, int width)
{
    const std::uint16_t* row = display.cells + r * display.columns;
    bool last_row = r == screen_height_ - 1;
    bool corner_needs_margins = last_cell_scrolls_ && (!caps_->has(CAP_RMAM) || !caps_->has(CAP_SMAM));
    for (int c = 0; c < width;) {
        if (shown(c, r) == row[c]) {
            ++c;
            continue;
        }
        if (last_row && c == screen_width_ - 1 && corner_needs_margins) {
            break;  // no way to write the corner without scrolling
        }
        move_to(c, r);
        // A run of blanks is erased, the cursor staying where it is.
        int blanks = 0;
        if (caps_->back_colour_erase && caps_->has(CAP_ECH) && !glyphs_[BLANK_CHARACTER].alternate) {
            while (c + blanks < width && row[c + blanks] == (BLANK_CHARACTER | (row[c] & 0xFF00))) {
                ++blanks;
            }
        }
        Seq erase = blanks > 1 ? caps_->with(CAP_ECH, blanks) : Seq();
        if (!erase.empty() && erase.cost() < static_cast<std::size_t>(blanks)) {
            set_attribute(static_cast<std::uint8_t>(row[c] >> 8));
            emit(erase.view());
            std::copy(row + c, row + c + blanks, &shown(c, r));
            c += blanks;
            continue;
        }
        bool corner = last_row && c == screen_width_ - 1 && last_cell_scrolls_;
        if (corner) {
            emit(CAP_RMAM);
        }
        put_cell(c, r, row[c]);
        if (corner) {
            emit(CAP_SMAM);
        }
        ++c;
    }
}

void ScreenWriter::update(const DisplayView& display, int screen_width, int screen_height)
{
    int width = std::clamp(screen_width, 0, display.columns);
    int height = std::clamp(screen_height, 0, display.rows);
    bool cursor_visible = display.cursor_visible && display.cursor_column < width && display.cursor_row < height;
    screen_width_ = screen_width;
    screen_height_ = screen_height;
    if (!cursor_visible && cursor_visible_ != 0) {
        emit(CAP_CIVIS);
        cursor_visible_ = 0;
    }
    if (!known_ || shown_width_ != width || shown_height_ != height) {
        shown_width_ = width;
        shown_height_ = height;
        wipe(static_cast<std::uint16_t>(BLANK_CHARACTER | (height > 0 && width > 0 ? display.cells[0] & 0xFF00 : 0)),
             width >= screen_width && height >= screen_height);
        known_ = true;
    } else {
        find_shift(display, width, height);
    }
    for (int r = 0; r < height; ++r) {
        write_row(display, r, width);
    }
    if (cursor_visible) {
        move_to(display.cursor_column, display.cursor_row);
        if (cursor_visible_ != 1) {
            emit(CAP_CNORM);
            cursor_visible_ = 1;
        }
    }
    flush();
}

void ScreenWriter::flush()
{
    const char* data = out_;
    std::size_t left = out_size_;
    while (left > 0) {
        ssize_t n = write(fd_, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The terminal is gone; reading from it will tell.
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    out_size_ = 0;
}
