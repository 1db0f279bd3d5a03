#include "screen_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <curses.h>

const char* terminfo_string(const char* name)
{
    const char* value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

namespace {

// The VGA colour order (blue first) in the terminal's (red first).
constexpr short TERMINAL_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                      COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr unsigned BOLD = 1, BLINK = 2, REVERSE = 4;

// Terminfo's delays ("$<5>") are for real serial lines, which tputs would
// pad; a pseudo-terminal or an emulator needs none, so they are dropped.
std::string without_delays(std::string text)
{
    for (std::size_t at; (at = text.find("$<")) != std::string::npos;) {
        std::size_t end = text.find('>', at);
        text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    return text;
}

std::string capability(const char* name)
{
    const char* value = terminfo_string(name);
    return value != nullptr ? without_delays(value) : std::string();
}

bool flag(const char* name) { return tigetflag(name) > 0; }

std::string with(const std::string& format, int a, int b = 0)
{
    return format.empty() ? std::string() : without_delays(tiparm(format.c_str(), a, b));
}

constexpr std::uint16_t BLANK_CHARACTER = 0x20;

} // namespace

void ScreenWriter::setup(int colours, const std::array<Glyph, 256>& glyphs, bool newline_returns)
{
    clear_ = capability("clear");
    cup_ = capability("cup");
    hpa_ = capability("hpa");
    vpa_ = capability("vpa");
    cuf_ = capability("cuf");
    ech_ = capability("ech");
    dl_ = capability("dl");
    il_ = capability("il");
    dl1_ = capability("dl1");
    il1_ = capability("il1");
    sgr0_ = capability("sgr0");
    bold_ = capability("bold");
    blink_ = capability("blink");
    reverse_ = capability("rev");
    setaf_ = capability("setaf");
    setab_ = capability("setab");
    smacs_ = capability("smacs");
    rmacs_ = capability("rmacs");
    civis_ = capability("civis");
    cnorm_ = capability("cnorm");
    rmam_ = capability("rmam");
    smam_ = capability("smam");
    bce_ = flag("bce");
    last_cell_scrolls_ = flag("am") && !flag("xenl");
    newline_returns_ = newline_returns;
    colours_ = colours;
    glyphs_ = glyphs;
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
        out_ += bold_;
    }
    if (added & BLINK) {
        out_ += blink_;
    }
    if (added & REVERSE) {
        out_ += reverse_;
    }
    if (wanted.foreground >= 0 && wanted.foreground != now.foreground) {
        out_ += with(setaf_, wanted.foreground);
    }
    if (wanted.background >= 0 && wanted.background != now.background) {
        out_ += with(setab_, wanted.background);
    }
    attribute_ = attribute;
}

void ScreenWriter::reset_attributes()
{
    out_ += sgr0_;
    attribute_ = -1;
    // Where the reset also leaves the alternate character set.
    if (!rmacs_.empty() && sgr0_.find(rmacs_) != std::string::npos) {
        alternate_ = false;
    }
}

void ScreenWriter::set_alternate(bool on)
{
    if (alternate_ != on) {
        out_ += on ? smacs_ : rmacs_;
        alternate_ = on;
    }
}

void ScreenWriter::put_cell(int column, int row, std::uint16_t cell)
{
    const Glyph& glyph = glyphs_[cell & 0xFF];
    set_attribute(static_cast<std::uint8_t>(cell >> 8));
    set_alternate(glyph.alternate);
    out_ += glyph.bytes;
    shown_[static_cast<std::size_t>(row * shown_width_ + column)] = cell;
    // Past the last column the cursor waits for the next character, which
    // terminals handle differently: from there only absolute moves.
    column_ = column + 1 < screen_width_ ? column + 1 : -1;
}

// The cheapest way along a row from one column to another: an absolute
// column, a step right, or the cells in between written again as they are
// shown. Empty when the terminal offers none.
std::string ScreenWriter::move_within_row(int row, int from, int to) const
{
    std::string best = with(hpa_, to);
    if (to > from && !cuf_.empty()) {
        std::string step = with(cuf_, to - from);
        if (best.empty() || step.size() < best.size()) {
            best = step;
        }
    }
    if (to < from) {
        return best;
    }
    std::string again;
    for (int c = from; c < to; ++c) {
        std::uint16_t cell = shown_[static_cast<std::size_t>(row * shown_width_ + c)];
        const Glyph& glyph = glyphs_[cell & 0xFF];
        if (cell >> 8 != attribute_ || glyph.alternate != alternate_) {
            return best;
        }
        again += glyph.bytes;
        if (!best.empty() && again.size() >= best.size()) {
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
    std::string best = with(cup_, row, column);
    auto consider = [&best](const std::string& first, const std::string& along, bool possible) {
        if (possible && first.size() + along.size() < best.size()) {
            best = first + along;
        }
    };
    // Along a row from a known column, or from the start of the line.
    auto from = [&](int start, const std::string& first) {
        std::string along = column == start ? std::string() : move_within_row(row, start, column);
        consider(first, along, column == start || !along.empty());
    };
    if (column_ >= 0 && row_ == row) {
        from(column_, "");
    }
    if (row_ == row) {
        from(0, "\r");
    }
    // A line feed moves down a line; the terminal driver may add a carriage
    // return to it.
    if (row_ >= 0 && row == row_ + 1) {
        if (newline_returns_) {
            from(0, "\n");
        } else {
            from(0, "\r\n");
            if (column_ >= 0) {
                from(column_, "\n");
            }
        }
    }
    if (!vpa_.empty()) {
        if (column_ >= 0) {
            from(column_, with(vpa_, row));
        }
        from(0, "\r" + with(vpa_, row));
    }
    out_ += best;
    column_ = column;
    row_ = row;
}

void ScreenWriter::wipe(std::uint16_t blank, bool fills_screen)
{
    // On a terminal larger than the mode, what lies beyond the mode keeps
    // the terminal's own colours: it is cleared in those.
    bool in_blank = fills_screen && bce_;
    if (in_blank) {
        set_attribute(static_cast<std::uint8_t>(blank >> 8));
    } else {
        reset_attributes();
    }
    out_ += clear_;
    column_ = row_ = 0;
    // Cleared to colours that no cell of ours stands for, every cell is sent.
    std::fill(shown_.begin(), shown_.end(), in_blank ? blank : static_cast<std::uint16_t>(~blank));
}

// A band of rows that moved by the same number of rows since they were
// shown is moved by the terminal itself, deleting lines above it and
// inserting them below, or the other way round.
bool ScreenWriter::find_shift(const std::uint16_t* cells, int stride, int width, int height)
{
    if (!bce_ || (dl_.empty() && dl1_.empty()) || (il_.empty() && il1_.empty()) || height < 3) {
        return false;
    }
    auto same = [&](int new_row, int old_row) {
        return std::equal(cells + new_row * stride, cells + new_row * stride + width,
                          shown_.begin() + old_row * shown_width_);
    };
    int best_length = 1, best_top = 0, best_shift = 0;
    for (int shift = -(height - 2); shift <= height - 2; ++shift) {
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
    std::uint16_t blank = static_cast<std::uint16_t>(BLANK_CHARACTER | (cells[best_top * stride] & 0xFF00));
    scroll_band(best_top, best_top + best_length - 1, best_shift, blank, width);
    return true;
}

void ScreenWriter::scroll_band(int top, int bottom, int shift, std::uint16_t blank, int width)
{
    int n = std::abs(shift);
    auto lines = [n](const std::string& one, const std::string& many) {
        return n == 1 && !one.empty() ? one : many.empty() ? std::string() : with(many, n);
    };
    std::string remove = lines(dl1_, dl_);
    std::string insert = lines(il1_, il_);
    // The lines that come in take the current background.
    set_attribute(static_cast<std::uint8_t>(blank >> 8));
    auto row_of = [this](int r) { return shown_.begin() + r * shown_width_; };
    if (shift > 0) {
        // Rows top + n .. bottom + n go up to top .. bottom.
        move_to(0, top);
        out_ += remove;
        move_to(0, bottom + 1);
        out_ += insert;
        for (int r = top; r <= bottom; ++r) {
            std::copy(row_of(r + n), row_of(r + n) + width, row_of(r));
        }
        for (int r = bottom + 1; r <= bottom + n; ++r) {
            std::fill(row_of(r), row_of(r) + width, blank);
        }
    } else {
        // Rows top - n .. bottom - n go down to top .. bottom.
        move_to(0, bottom - n + 1);
        out_ += remove;
        move_to(0, top - n);
        out_ += insert;
        for (int r = bottom; r >= top; --r) {
            std::copy(row_of(r - n), row_of(r - n) + width, row_of(r));
        }
        for (int r = top - n; r < top; ++r) {
            std::fill(row_of(r), row_of(r) + width, blank);
        }
    }
}

void ScreenWriter::write_row(const std::uint16_t* row, int r, int width)
{
    auto shown = shown_.begin() + r * shown_width_;
    bool last_row = r == screen_height_ - 1;
    for (int c = 0; c < width;) {
        if (shown[c] == row[c]) {
            ++c;
            continue;
        }
        if (last_row && c == screen_width_ - 1 && last_cell_scrolls_ && (rmam_.empty() || smam_.empty())) {
            break;  // no way to write the corner without scrolling
        }
        move_to(c, r);
        // A run of blanks is erased, the cursor staying where it is.
        int blanks = 0;
        if (bce_ && !ech_.empty() && !glyphs_[BLANK_CHARACTER].alternate) {
            while (c + blanks < width && row[c + blanks] == (BLANK_CHARACTER | (row[c] & 0xFF00))) {
                ++blanks;
            }
        }
        std::string erase = blanks > 1 ? with(ech_, blanks) : std::string();
        if (!erase.empty() && erase.size() < static_cast<std::size_t>(blanks)) {
            set_attribute(static_cast<std::uint8_t>(row[c] >> 8));
            out_ += erase;
            std::copy(row + c, row + c + blanks, shown + c);
            c += blanks;
            continue;
        }
        bool corner = last_row && c == screen_width_ - 1 && last_cell_scrolls_;
        if (corner) {
            out_ += rmam_;
        }
        put_cell(c, r, row[c]);
        if (corner) {
            out_ += smam_;
        }
        ++c;
    }
}

void ScreenWriter::update(int fd, const std::uint16_t* cells, int stride, int width, int height,
                          int screen_width, int screen_height, int cursor_column, int cursor_row,
                          bool cursor_visible)
{
    out_.clear();
    screen_width_ = screen_width;
    screen_height_ = screen_height;
    if (!cursor_visible && cursor_visible_ != 0) {
        out_ += civis_;
        cursor_visible_ = 0;
    }
    if (!known_ || shown_width_ != width || shown_height_ != height) {
        shown_width_ = width;
        shown_height_ = height;
        shown_.assign(static_cast<std::size_t>(width * height), 0);
        wipe(static_cast<std::uint16_t>(BLANK_CHARACTER | (height > 0 && width > 0 ? cells[0] & 0xFF00 : 0)),
             width >= screen_width && height >= screen_height);
        known_ = true;
    } else {
        find_shift(cells, stride, width, height);
    }
    for (int r = 0; r < height; ++r) {
        write_row(cells + r * stride, r, width);
    }
    if (cursor_visible) {
        move_to(cursor_column, cursor_row);
        if (cursor_visible_ != 1) {
            out_ += cnorm_;
            cursor_visible_ = 1;
        }
    }
    send(fd);
}

void ScreenWriter::finish(int fd)
{
    out_ = sgr0_;
    if (alternate_) {
        out_ += rmacs_;
    }
    if (cursor_visible_ != 1) {
        out_ += cnorm_;
    }
    send(fd);
    forget();
}

void ScreenWriter::send(int fd)
{
    const char* data = out_.data();
    std::size_t left = out_.size();
    while (left > 0) {
        ssize_t n = write(fd, data, left);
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
    out_.clear();
}
