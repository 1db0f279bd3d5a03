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

// Bytes from outside (a file's, a path's, DOSBox's output) as a message
// shows them, so that nothing in them can reach the terminal as a command
// or cut the message short: every control character (C0, DEL, and C1 in
// UTF-8) escaped as C writes it ("\x1b", "\r", "\0"), and every byte that
// is not part of a UTF-8 character as "\xNN". Printable UTF-8, backslashes
// included, stays as it is.
std::string shown(std::string_view bytes);

} // namespace play
