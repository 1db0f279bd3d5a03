// Text as the play command reads it from files, and shows it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace play {

// The text without the blanks (spaces, tabs, carriage returns) around it.
std::string trimmed(std::string_view text);

// The parts of the text between separators; a last part without one after
// it counts, and an empty text has none.
std::vector<std::string> split(std::string_view text, char separator);

// The text's lines, without their line ends; a last line without one
// counts.
inline std::vector<std::string> lines_of(std::string_view text) { return split(text, '\n'); }

// ASCII letters in lower case, in every locale.
std::string ascii_lower(std::string text);

// A stable short name for bytes: their 64-bit FNV-1a hash in 16
// hexadecimal digits, the same in every build. It tells texts apart and
// edits from what was written, not an adversary's text from ours.
std::string hash_name(std::string_view bytes);

} // namespace play
