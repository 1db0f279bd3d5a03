// The install record that the launcher will meet on drive C, looked at
// before the launcher runs: one that leads to this game's program means
// the game is installed; one that leads elsewhere is another game's, on a
// drive C that several games share (the user's own prefix). The launcher
// would take that one too and start the other game, so it is then shown
// the table without drive C's record: a prefix of the run's own whose
// drive C is empty, its other drives the table's. Nothing of the user's is
// moved or changed for that.
#pragma once

#include <string>

#include "drive_table.h"
#include "private_directory.h"
#include "result.h"
#include "settings.h"

namespace play {

struct RecordOnDriveC {
    enum class Whose { none, this_games, another_games } whose = Whose::none;
    std::string path;  // the DOS path that it names
};

// The record on the table's drive C; current is each drive's current
// directory as the launcher will find it, for a record relative to one.
// Only a DOS game's program is looked for in the directory: a Windows
// game's command may name a program anywhere (Wine's own "cmd"), so its
// record is taken as the game's.
RecordOnDriveC record_on_drive_c(const handover::DriveTable& table, const std::vector<handover::DosPlace>& current,
                                 const Settings& settings);

// What the user is told of another game's record.
Message another_games_record(const RecordOnDriveC& record, const std::string& game_command);

// A prefix in a private directory with the table's drives but an empty
// drive C; its path is the directory's "prefix".
Result<PrivateDirectory> table_without_record(const handover::DriveTable& table);

} // namespace play
