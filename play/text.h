// Text as the play command reads it from files, and shows it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace play {

// The text without the blanks (spaces, tabs, carriage returns) around it.
std::string trimmed(std::string_view text);

// The text's lines, without their line ends; a last line without one
// counts.
std::vector<std::string> lines_of(std::string_view text);

// ASCII letters in lower case, in every locale.
std::string ascii_lower(std::string text);

// A stable short name for bytes: their 64-bit FNV-1a hash in 16
// hexadecimal digits, the same in every build. It tells texts apart and
// edits from what was written, not an adversary's text from ours.
std::string hash_name(std::string_view bytes);

} // namespace play
