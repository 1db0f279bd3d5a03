// Each game its own drive C. On the play command's own prefix every game
// has a drive table of its own, so that one game's install record never
// makes another start:
//
//   $XDG_DATA_HOME/brumvel/games/KEY/          the game's prefix
//     game                                     its identity, one line
//     dosdevices/c: -> ../drive_c              its drive table
//     drive_c/                                 its drive C, its record in the root
//     dos-state                                the launcher's state file
//
// KEY is made of the identity (game_key). The identity is the play
// command's own (what tells one game from every other); here it is only a
// string.
//
// Earlier versions had one prefix for every game, $XDG_DATA_HOME/brumvel
// itself. Its record holds only a DOS path, so it goes to the game whose
// program lies in the recorded directory: that game's table is made with
// its drive C a link to the shared one, and the file "adopted" beside the
// shared table names the game, so that no other game takes it too.
//
// On a user's own prefix (WINEPREFIX, ~/.wine) there is one drive C, which
// is never changed but for the records that the play command writes for
// installers that leave none. Each record it writes there is noted in
// games/KEY/made (the prefix, then the record's DOS path), and that note
// is all that removing the game trusts: a record that names anything else
// was not the command's to remove.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"
#include "result.h"

namespace play {

// The games' directory in the play command's own: data/games, data being
// $XDG_DATA_HOME/brumvel.
std::string games_directory(const std::string& data);

// A file name for the identity: its last component (after the last "/"),
// made of letters, digits, ".", "_" and "-" (any other byte a "_", no dot
// first) and at most 24 bytes of it, then "-" and 16 hexadecimal digits of
// the identity's 64-bit FNV-1a hash, which tell apart two identities that
// read the same. "game" stands for an empty readable part.
std::string game_key(std::string_view identity);

struct GameTable {
    std::string prefix;    // games/KEY: the game's WINEPREFIX
    std::string drive_c;   // prefix/drive_c, unless adopted
    std::string identity;  // prefix/game
    std::string made;      // prefix/made
};
GameTable game_table(const std::string& data, std::string_view identity);

// Makes the game's table, whole or not at all, with its identity and drive
// C: a directory of its own, or, for the adopted shared drive C, a link to
// shared_drive_c. A table made meanwhile by another run is taken as it is.
Result<> make_game_table(const GameTable& table, std::string_view identity,
                         const std::string& shared_drive_c = "");

// The shared prefix of earlier versions, data itself, and its mark.
std::string adopted_mark(const std::string& data);

// Whether the game of key takes the shared drive C over: no other game has
// (adopted_by, the key the mark holds, is empty or its own), and the
// directory its record leads to holds the game's program.
bool adopts_shared_drive(const std::string& adopted_by, const std::string& key, bool record_holds_program);

// Takes the shared drive C over for the game when adopts_shared_drive says
// so: marks the shared prefix, then makes the game's table with drive C
// linked to the shared one. False when there is nothing to take over: no
// shared prefix, no record there, another game's record or mark.
Result<bool> adopt_shared_drive(const std::string& data, std::string_view identity, const std::string& game_command);

// Notes a record that the play command wrote on a user's prefix, in the
// game's own directory (made if need be).
Result<> note_record_made(const GameTable& table, std::string_view identity, const std::string& user_prefix,
                          const std::string& record);

// A game that the play command keeps something of.
struct InstalledGame {
    std::string key;
    std::string directory;  // games/KEY
    std::string identity;   // as its file holds it; empty when it cannot be read
    bool own_table = false; // it has a drive table in directory
    bool adopted = false;   // its drive C is the shared one of earlier versions
    std::string user_prefix;           // the user's prefix it has a record on, noted in made
    std::string noted;                 // and the DOS path of the record the command wrote there
    std::string drive_c;               // the host directory of its drive C; empty when it has none
    std::optional<std::string> record;     // the DOS path its record names
    std::optional<std::string> installed;  // the host directory that the record leads to
    std::string record_file;  // the record, when it lies outside directory and is the command's to remove
};

// Every game in the games' directory, by key; the shared drive of earlier
// versions, where no game has adopted it, under the key "" with its record.
std::vector<InstalledGame> installed_games(const std::string& data);

// What removing the game removes, and what stays that the user might
// think removed.
struct Removal {
    std::vector<std::string> removed;  // host paths, each removed with all below it, links not followed
    std::vector<std::string> kept;     // host paths that stay
};
// menu_entry: the game's menu entry file, "" when it has none.
Removal plan_removal(const InstalledGame& game, const std::string& menu_entry);

// Removes what the plan says; what is already gone (removed by hand) is no
// failure.
Result<> remove_game(const Removal& removal);

// One line a game for --list.
Message describe(const InstalledGame& game);

// The question asked before anything is removed.
Message removal_question(const InstalledGame& game, const Removal& removal);

// Whether an answer is yes: "y" or "yes" in any case, blanks around.
bool is_yes(std::string_view answer);

// Asks the question on standard error and reads the answer from standard
// input when it is a terminal; without a terminal nobody can answer, and
// the removal goes ahead as asked on the command line.
bool confirmed(const Message& question);

} // namespace play
