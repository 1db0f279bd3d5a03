/*
 * Judges from the emulated screen whether the menu or the viewer is completely drawn, by its text
 * together with the glyph in the bottom-right cell.
 */
#include "launcher_screens.h"

#include "pty_terminal.h"

bool menu_drawn(const PtyTerminal& terminal)
{
    char32_t last = terminal.cell(terminal.columns() - 1, terminal.rows() - 1).glyph;
    return terminal.screen_text().find("[E] Exit.") != std::string::npos && (last == U'░' || last == U'▒');
}

bool menu_shown(const PtyTerminal& terminal)
{
    // An index in the terminal's palette, where blue is 4; in a DOS attribute it is 1.
    constexpr int BLUE = 4;
    return terminal.alternate_screen() && menu_drawn(terminal) &&
           terminal.cell(terminal.columns() - 1, terminal.rows() - 1).background == BLUE;
}

bool viewer_shown(const PtyTerminal& terminal, std::string_view first_row)
{
    // The frame's corner, double or single.
    char32_t corner = terminal.cell(terminal.columns() - 1, terminal.rows() - 1).glyph;
    return terminal.row_text(1).find(first_row) != std::string::npos && (corner == U'╝' || corner == U'┘');
}
