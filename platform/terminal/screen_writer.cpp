#include "screen_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The VGA colour order (blue first) in the terminal's ANSI order (red first).
constexpr int TERMINAL_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr unsigned BOLD = 1, BLINK = 2, REVERSE = 4;

// Cancels a sequence in progress, so that what follows it is read afresh.
constexpr std::string_view CANCEL = "\030";
// xterm's alternate scroll mode: saved and set on taking the terminal,
// restored on giving it back. Terminfo has no name for it.
constexpr std::string_view ALTERNATE_SCROLL_ON = "\033[?1007s\033[?1007h";
constexpr std::string_view ALTERNATE_SCROLL_RESTORE = "\033[?1007r";

} // namespace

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
    filled_.fill(Filled{});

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

const Seq& ScreenWriter::with(Capability capability, int a, int b) const
{
    auto hash = (static_cast<std::uint32_t>(capability) << 24 ^ static_cast<std::uint32_t>(a) << 12 ^
                 static_cast<std::uint32_t>(b)) * 2654435761u;
    Filled& entry = filled_[hash >> 23 & (filled_.size() - 1)];
    if (entry.capability != capability || entry.a != a || entry.b != b) {
        entry = {capability, a, b, caps_->with(capability, a, b)};
    }
    return entry.seq;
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
        emit(with(CAP_SETAF, wanted.foreground).view());
    }
    if (wanted.background >= 0 && wanted.background != now.background) {
        emit(with(CAP_SETAB, wanted.background).view());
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
        wipe(static_cast<std::uint16_t>(BLANK | (height > 0 && width > 0 ? display.cells[0] & 0xFF00 : 0)),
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
