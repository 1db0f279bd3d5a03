// A menu entry for an installed game: a desktop entry (freedesktop.org's
// Desktop Entry Specification) in $XDG_DATA_HOME/applications that starts
// brumvel-play on the game's directory in a terminal, so that the player
// need not remember the CD's path to play again.
//
// The entry's file is named by the game's identity, so that it never starts
// another game's CD. The entry holds, as a comment, a hash of what it says
// besides: an entry whose hash no longer matches was changed by the user
// (or a menu editor), and is never written over.
#pragma once

#include <string>

#include "result.h"

namespace play {

struct EntryFacts {
    std::string identity;    // the game's, as the plan defines it
    std::string program;     // what Exec runs: "brumvel-play", or a path
    std::string directory;   // the game's distribution directory
    std::string name;        // the "name" setting; may be empty
    std::string cd_label;    // the CD's label; may be empty
};

struct DesktopEntry {
    std::string file_name;  // "brumvel-play-<hash of the identity>.desktop"
    std::string name;       // the game's name, as the menu shows it
    std::string text;       // the whole entry
};

// The entry for the facts. Its name is the name setting, else the CD's
// label, else the directory's own name (each taken only when it is UTF-8
// and not blank). The program and the directory are quoted for Exec as the
// specification asks, then escaped as its strings are. Refused, with the
// reason, when the program or the directory is not UTF-8 or holds a
// control character: an entry holds UTF-8 text alone.
Result<DesktopEntry> desktop_entry(const EntryFacts& facts);

// Whether the entry text is one this command wrote and no one changed
// since: its hash line matches the rest.
bool unchanged_since_written(const std::string& text);

enum class EntryWritten {
    made,       // there was none
    rewritten,  // ours, unchanged since, but saying something else now
    same,       // ours, and already saying this
    users       // changed by the user, or not ours: left as it is
};

// Writes the entry into directory (made when missing), unless one of that
// name is the user's. A failure when it cannot be read or written.
Result<EntryWritten> write_desktop_entry(const DesktopEntry& entry, const std::string& directory);

// Where the menu entry of the game of the identity is written:
// $XDG_DATA_HOME/applications/<its file name>; empty when there is no
// data directory.
std::string menu_entry_path(const std::string& identity);

// The one line said when an entry was made.
Message entry_made(const DesktopEntry& entry, const std::string& directory);

} // namespace play
