// What the play command knows of a game: the file brumvel-play.conf in the
// game's distribution directory, plain "key = value" lines. Blank lines and
// lines whose first character other than a blank is "#" are skipped; a
// value is taken as it stands once the blanks around it are trimmed, with
// no quoting and nothing expanded. Every other line, an unknown key, a key
// set twice or a value holding a control character is an error that names
// the file and the line.
#pragma once

#include <string>
#include <vector>

namespace play {

constexpr const char* SETTINGS_FILE = "brumvel-play.conf";

struct Settings {
    enum class Emulator { dosbox, wine };
    Emulator emulator = Emulator::dosbox;  // "emulator", dosbox unless set
    std::string install;  // "install": the installer's command line, required
    std::string game;     // "game": the game's command line, required
    std::string nosound;  // "nosound": what the game is given to play without sound; may be empty
};

// The settings in text, the contents of the file called name. False, with
// the message in error, when the text is not a whole valid file.
bool parse_settings(const std::string& text, const std::string& name, Settings& settings, std::string& error);

// A whole regular file of at most limit bytes. False, with the message in
// error, for anything else: a FIFO, a device or a directory is never
// opened for reading, so nothing can block or run on without end.
bool read_regular_file(const std::string& path, std::size_t limit, std::string& text, std::string& error);

// The words of a command line as Wine is given them: blanks separate them
// except inside double quotes, which are dropped. Wine quotes each word
// again as it makes the Windows command line.
std::vector<std::string> command_words(const std::string& line);

} // namespace play
