// The DOS program of errorlevel.asm, assembled at build time: the start-up
// batch runs it around the command to learn the command's errorlevel.
#pragma once

#include <string_view>

namespace play {

std::string_view errorlevel_program();

// What it wrote after the command: two bytes, DOS's return code and mode.
constexpr unsigned char RETURN_MODE_EXITED = 0;    // the code is the command's errorlevel
constexpr unsigned char RETURN_MODE_RESIDENT = 3;  // as it left it: no program ran

} // namespace play
