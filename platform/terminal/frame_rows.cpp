// The rows of a frame: bands that moved scrolled by the terminal, then
// each row's changed cells, runs of blanks erased where that is cheaper.
#include "screen_writer.h"

#include <algorithm>

// A band of rows that moved by the same number of rows since they were
// shown is moved by the terminal itself, deleting lines above it and
// inserting them below, or the other way round. A row of the band that
// shows the same as before (a blank line among blank lines) moves with it;
// the band that brings the most changed rows into place wins.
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
    int best_gain = 1, best_top = 0, best_length = 0, best_shift = 0;
    // Beyond one row only with the forms that take a count.
    int farthest = caps.has(CAP_DL) && caps.has(CAP_IL) ? height - 2 : 1;
    for (int shift = -farthest; shift <= farthest; ++shift) {
        if (shift == 0) {
            continue;
        }
        int start = 0;
        int gain = 0;
        for (int r = 0; r < height; ++r) {
            int old_row = r + shift;
            if (old_row < 0 || old_row >= height || !same(r, old_row)) {
                start = r + 1;
                gain = 0;
                continue;
            }
            gain += same(r, r) ? 0 : 1;
            if (gain > best_gain) {
                best_gain = gain;
                best_top = start;
                best_length = r - start + 1;
                best_shift = shift;
            }
        }
    }
    if (best_shift == 0) {
        return false;
    }
    std::uint16_t blank = static_cast<std::uint16_t>(BLANK | (display.cell(0, best_top) & 0xFF00));
    scroll_band(best_top, best_top + best_length - 1, best_shift, blank, width);
    return true;
}

void ScreenWriter::scroll_band(int top, int bottom, int shift, std::uint16_t blank, int width)
{
    int n = std::abs(shift);
    auto lines = [this, n](Capability one, Capability many) {
        return n == 1 && caps_->has(one) ? Seq((*caps_)[one]) : with(many, n);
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
    bool can_erase = caps_->back_colour_erase && caps_->has(CAP_ECH) && !glyphs_[BLANK].alternate;
    auto changed = [&](int c) { return shown(c, r) != row[c]; };
    for (int c = 0; c < width;) {
        if (!changed(c)) {
            ++c;
            continue;
        }
        if (last_row && c == screen_width_ - 1 && corner_needs_margins) {
            break;  // no way to write the corner without scrolling
        }
        move_to(c, r);
        if (can_erase && erase_blanks(row, c, r, width)) {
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

// A run of blanks from the cursor, up to its last changed cell, erased
// with the cursor staying where it is, where that and the move to the
// next changed cell cost less than writing the blanks; c then stands
// past the run.
bool ScreenWriter::erase_blanks(const std::uint16_t* row, int& c, int r, int width)
{
    auto changed = [&](int k) { return shown(k, r) != row[k]; };
    std::uint16_t blank = static_cast<std::uint16_t>(BLANK | (row[c] & 0xFF00));
    int end = c;
    int run = c;
    while (run < width && row[run] == blank) {
        if (changed(run)) {
            end = run + 1;
        }
        ++run;
    }
    int count = end - c;
    if (count < 2) {
        return false;
    }
    Seq erase = with(CAP_ECH, count);
    if (erase.empty()) {
        return false;
    }
    int next = run;
    while (next < width && !changed(next)) {
        ++next;
    }
    std::size_t erasing = erase.cost();
    std::size_t writing = static_cast<std::size_t>(count);
    if (erasing >= writing) {
        return false;  // and no way on from the run's start is cheaper than from its end
    }
    if (next < width) {
        // Written, the blanks leave the cursor at their end; erased, where
        // they start. The column address bounds the way on from either,
        // which settles most runs without working out the ways.
        std::size_t column = with(CAP_HPA, next).cost();
        if (column == 0 || column >= writing - erasing) {
            erasing += route(c, r, next, r).cost();
            writing += route(end, r, next, r).cost();
        }
    }
    if (erasing >= writing) {
        return false;
    }
    set_attribute(static_cast<std::uint8_t>(blank >> 8));
    emit(erase.view());
    std::copy(row + c, row + end, &shown(c, r));
    c = end;
    return true;
}
