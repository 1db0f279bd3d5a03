// The record that the errorlevel program leaves on the run's own DOS
// drive, which any DOS program in the run could have written instead:
// whatever it holds, the screen's lines that a message shows are printable
// UTF-8 that escaping leaves as it is, none empty or ending in a blank, at
// most one a row and a glyph a column.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "errorlevel.h"
#include "message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<play::CommandRecord> record =
        play::read_command_record({reinterpret_cast<const char*>(data), size});
    if (!record) {
        return 0;
    }
    std::vector<std::string> lines = play::screen_lines(record->screen);
    if (lines.size() > static_cast<std::size_t>(record->screen.rows)) {
        __builtin_trap();
    }
    for (const std::string& line : lines) {
        std::size_t glyphs = 0;
        for (char byte : line) {
            glyphs += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        }
        if (line.empty() || line.back() == ' ' || play::escaped(line) != line ||
            glyphs > static_cast<std::size_t>(record->screen.columns)) {
            std::fprintf(stderr, "command_record_fuzz: a line shown as \"%s\"\n", play::escaped(line).c_str());
            __builtin_trap();
        }
    }
    return 0;
}
