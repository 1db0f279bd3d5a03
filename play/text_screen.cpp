#include "text_screen.h"

#include <cstdint>

#include "cp437.h"

namespace play {

namespace {

// Whether the cell shows nothing: a blank, or a character drawn in its
// background's colour (with blinking on, as the BIOS leaves it, the
// attribute's top bit blinks rather than brightens the background).
bool shows_nothing(std::uint8_t character, std::uint8_t attribute)
{
    char32_t glyph = cp437_glyph(character);
    return glyph == U' ' || glyph == U'\u00A0' || (attribute & 0x0F) == ((attribute >> 4) & 0x07);
}

} // namespace

std::vector<std::string> screen_lines(const TextScreen& screen)
{
    std::vector<std::string> lines;
    if (screen.columns <= 0 || screen.rows <= 0 ||
        screen.cells.size() != static_cast<std::size_t>(screen.columns) * static_cast<std::size_t>(screen.rows) * 2) {
        return lines;
    }
    auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(screen.cells[at]); };
    for (std::size_t row = 0; row < static_cast<std::size_t>(screen.rows); ++row) {
        std::string line;
        std::size_t shown = 0;  // the line's length up to its last visible cell
        for (std::size_t column = 0; column < static_cast<std::size_t>(screen.columns); ++column) {
            std::size_t at = (row * static_cast<std::size_t>(screen.columns) + column) * 2;
            if (shows_nothing(byte(at), byte(at + 1))) {
                line += ' ';
            } else {
                line += cp437_utf8(byte(at));
                shown = line.size();
            }
        }
        if (shown > 0) {
            line.resize(shown);
            lines.push_back(line);
        }
    }
    return lines;
}

Message last_screen(const TextScreen& screen)
{
    std::vector<std::string> lines = screen_lines(screen);
    Message shown;
    if (!lines.empty()) {
        shown += Message("\nDOSBox's screen at the end:");
    }
    for (const std::string& line : lines) {
        shown += Message("\n  ", line);
    }
    return shown;
}

} // namespace play
