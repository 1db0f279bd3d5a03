// What the play command knows of a game: settings files of plain
// "key = value" lines. The distribution's brumvel-play.conf comes first
// (the game's publisher writes it), then the user's, key by key, the later
// winning. Blank lines and lines whose first character other than a blank
// is "#" are skipped; a value is taken as it stands once the blanks around
// it are trimmed, with no quoting and nothing expanded. A UTF-8 byte order
// mark at the start of a file is skipped, and a carriage return before a
// line end is a blank.
//
// A line "[DIRECTORY]" starts a section, whose lines apply only when the
// absolute path DIRECTORY names the distribution directory (or, for a CD
// image played as the CD, the image): one user file holds the settings of
// several games. The lines before any section apply to every game.
//
// Every other line, an unknown key, a key set twice in one section (or
// twice before any), or a value holding a control character is an error
// that names the file and the line.
#pragma once

#include <string>
#include <vector>

#include "result.h"

namespace play {

constexpr const char* SETTINGS_FILE = "brumvel-play.conf";

// A value, and the file and line that set it ("x.conf:3"); empty while
// none has.
struct Setting {
    std::string value;
    std::string where;
};

// "dosbox.SECTION.KEY = value": a line of DOSBox's configuration.
struct DosboxSetting {
    std::string section;  // in lower case
    std::string key;      // in lower case
    std::string value;
    std::string where;
};

struct Settings {
    enum class Emulator { dosbox, wine };
    // "cdrom": whether the distribution directory is DOSBox's CD-ROM drive;
    // unset, it is when it lies on a CD's file system.
    enum class Cdrom { detected, yes, no, image };

    Emulator emulator = Emulator::dosbox;  // "emulator", dosbox unless set
    Setting install;  // "install": the installer's command line, required
    Setting game;     // "game": the game's command line, required
    Setting nosound;  // "nosound": what the game is given to play without sound; may be empty
    Cdrom cdrom = Cdrom::detected;
    Setting image;    // for Cdrom::image, the value: the images, ISO 9660 files or cue sheets, parted by commas
    Setting cdlabel;  // "cdlabel": the label of the distribution directory as a CD-ROM drive
    Setting installs_to;  // "installs-to": the DOS directory the installer installs into, when it leaves no record
    std::vector<DosboxSetting> dosbox;  // each key once, in the order first set
    // "music": auto, the General MIDI that the command sets up (own_dosbox_layer.h), or none.
    enum class Music { automatic, none };
    Music music = Music::automatic;
    Setting name;             // "name": the game's name in its menu entry; may be unset
    bool menu_entry = true;   // "menu-entry": yes or no
};

// The settings file called name, whose text is text, read over settings:
// what it sets replaces what an earlier file set. A section applies when
// its path names the same file as game: the distribution directory, or the
// image played as the CD. A failure when the text is not a whole
// valid file; settings then hold what came before the faulty line.
Result<> read_settings(const std::string& text, const std::string& name, const std::string& game,
                       Settings& settings);

// Once every file is read: whether the settings are whole, naming the
// files (names) for a command line that none gave. A DOS command line
// must also fit DOS: what follows the program's name (for the game, with
// the no-sound argument added) is at most COMMAND_TAIL_LIMIT bytes.
Result<> complete_settings(const Settings& settings, const Message& names);
constexpr std::size_t COMMAND_TAIL_LIMIT = 126;  // as DOSBox hands it on; it cuts a longer one

// The game's command line to play without sound.
std::string with_nosound(const Settings& settings);

// The words of a command line as Wine is given them: blanks separate them
// except inside double quotes, which are dropped. Wine quotes each word
// again as it makes the Windows command line.
std::vector<std::string> command_words(const std::string& line);

} // namespace play
