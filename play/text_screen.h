// A DOS program's last text screen, which the play command shows with the
// program's failure: the program's own words, where DOSBox's log has none.
#pragma once

#include <string>
#include <vector>

#include "message.h"

namespace play {

// As it was in video memory: rows of cells, each a byte of code page 437
// and its attribute (the colours).
struct TextScreen {
    int columns = 0;
    int rows = 0;
    std::string cells;  // rows * columns * 2 bytes
};

// Its lines in UTF-8, each without the blanks at its end, and the rows
// that show nothing left out. A character in the colour of its background
// shows nothing.
std::vector<std::string> screen_lines(const TextScreen& screen);

// Those lines below one that says what they are, as a message on a DOS
// program's failure ends with them; empty when the screen shows nothing.
Message last_screen(const TextScreen& screen);

} // namespace play
