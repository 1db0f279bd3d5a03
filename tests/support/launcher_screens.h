// What the launcher shows and writes, as the tests look for it.
#pragma once

#include <string>
#include <string_view>

class PtyTerminal;

// The title as start-up prints it, and as the title bar shows it, its tabs
// gone to the stops of eight columns.
inline const std::string title = "PC BRUMVEL.\t\t\t\t\tWIN95 INSTALL V1.0b  2 Nov 1995.";
inline const std::string title_line = "\n" + title + "\n";
inline const std::string title_bar = "PC BRUMVEL." + std::string(37, ' ') + "WIN95 INSTALL V1.0b  2 Nov 1995.";

// The line that a failure writes to standard error.
inline std::string error_line(const std::string& message) { return "\n  ERROR\t" + message + "!\n"; }

// On a terminal, a screen drawn to its end: frames are drawn from the top,
// so the bottom-right cell comes last. The menu, over its backdrop in
// whatever colours and on whichever screen the terminal has, or over its
// blue backdrop on the alternate screen; the viewer, its first line of text
// holding first_row.
bool menu_drawn(const PtyTerminal& terminal);
bool menu_shown(const PtyTerminal& terminal);
bool viewer_shown(const PtyTerminal& terminal, std::string_view first_row);
