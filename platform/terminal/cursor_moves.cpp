// The cursor's moves: the cheapest bytes from where it is to where the
// next change is.
#include "screen_writer.h"

#include <algorithm>

// The cheapest way along a row from one column to another: an absolute
// column, a step right, or the cells in between written again as they are
// shown. Empty when the terminal offers none.
Seq ScreenWriter::move_within_row(int row, int from, int to) const
{
    Seq best = with(CAP_HPA, to);
    if (to > from && caps_->has(CAP_CUF)) {
        Seq step = with(CAP_CUF, to - from);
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

// The cheapest way from one cursor position (a column of -1: unknown) to
// another: an absolute move, or a carriage return, a line feed or a row
// address followed by a way along the row.
Seq ScreenWriter::route(int from_column, int from_row, int column, int row) const
{
    if (from_row == row && from_column == column) {
        return Seq();
    }
    Seq best = with(CAP_CUP, row, column);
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
    if (from_column >= 0 && from_row == row) {
        from(from_column, "");
    }
    if (from_row == row) {
        from(0, "\r");
    }
    // A line feed moves down a line, in the same column: the console keeps
    // the terminal driver from adding a carriage return to it.
    if (from_row >= 0 && row == from_row + 1) {
        from(0, "\r\n");
        if (from_column >= 0) {
            from(from_column, "\n");
        }
    }
    if (caps_->has(CAP_VPA)) {
        Seq vpa = with(CAP_VPA, row);
        if (from_column >= 0) {
            from(from_column, vpa.view());
        }
        Seq home_vpa("\r");
        from(0, home_vpa.append(vpa).view());
    }
    return best;
}

void ScreenWriter::move_to(int column, int row)
{
    emit(route(column_, row_, column, row).view());
    column_ = column;
    row_ = row;
}
