// The DOS program of errorlevel.asm, assembled at build time: the start-up
// batch runs it around the command line to learn what became of the
// command, its errorlevel and its last text screen, which DOSBox never
// reports.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "text_screen.h"

namespace play {

std::string_view errorlevel_program();

// What it wrote after the command: DOS's return code and mode, then the
// text screen.
struct CommandRecord {
    unsigned char code = 0;
    unsigned char mode = 0;
    TextScreen screen;  // none in a graphics mode, or when the record was cut short
};
constexpr unsigned char RETURN_MODE_EXITED = 0;    // the code is the command's errorlevel
constexpr unsigned char RETURN_MODE_RESIDENT = 3;  // as it left it: no program ran
constexpr std::size_t COMMAND_RECORD_LIMIT = 4 + 255 * 255 * 2;

// The record's bytes read; none when they are too few to hold one.
std::optional<CommandRecord> read_command_record(std::string_view bytes);

} // namespace play
