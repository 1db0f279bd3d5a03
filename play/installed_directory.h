// Where an installer that left no install record installed the game, so
// that the play command can write the record for it: drive C compared
// before and after the installer ran (drive_snapshot.h), by names alone.
//
// The answer is the shallowest directory in which the game's program
// appeared: a new directory that holds it (C:\MYGAME, or C:\GAMES\NEW
// under a C:\GAMES that was there), or one that was there and holds it
// now. The program is the game's command line's first word, found as DOS
// finds a command: in any case, by an 8.3 name (DOSBox knows no other),
// with .COM, .EXE and .BAT tried when the word has no extension. When no
// such directory, or more than one at the same depth, is found, it cannot
// be told: the user names the directory with the installs-to setting,
// which wins over the guess whenever it is set.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "drive_snapshot.h"
#include "drive_table.h"
#include "result.h"
#include "settings.h"

namespace play {

// The program of a DOS command line: its first word, which a blank, a
// switch ("/") or a redirection ends, as names between backslashes.
// Nothing when it names no program relative to the directory it runs in
// (an empty line, a drive letter, a root, "." or "..").
struct GameProgram {
    std::vector<std::string> path;  // the directories to it, then its name
    bool operator==(const GameProgram&) const = default;
};
std::optional<GameProgram> game_program(const std::string& command);

// Whether the snapshot's directory at path holds the program, each name
// matched as DOS matches it: in any case, a DOS name with no other beside
// it that differs from it only in case.
bool holds_program(const DriveSnapshot& snapshot, const std::string& path, const GameProgram& program);

// Whether the host directory holds the program of the game's command
// line, found as DOS finds it there (the snapshot of it that this needs,
// and no more, is taken).
bool directory_holds_game(const std::string& directory, const std::string& game_command);

// What the comparison tells.
struct Installed {
    std::vector<std::string> below;  // the directory, in the host's spelling
    bool operator==(const Installed&) const = default;
};
struct Untold {
    enum class Why {
        not_found,    // no directory holds the program that did not before
        several,      // the shallowest that do are more than one
        too_large,    // a snapshot is not whole
        no_program,   // the command line names no program in its directory
    };
    Why why;
    // several: the shallowest that hold the program; not_found: the new
    // directories nearest the root. By path.
    std::vector<std::vector<std::string>> found;
    bool operator==(const Untold&) const = default;
};
std::variant<Installed, Untold> compare_drive_c(const DriveSnapshot& before, const DriveSnapshot& after,
                                                const std::string& game_command);

// The directory to write the record for, as a DOS path ("C:\MYGAME"), after
// an installer that left none: the installs-to setting's when it is set,
// which wins and leaves the snapshots unlooked at (the run need take none);
// else what the comparison tells. A Failure when installs-to is no
// absolute DOS directory that a record can hold, or when the comparison
// cannot tell: its message says what was found and how to set installs-to.
Result<std::string> directory_to_record(const Setting& installs_to, const DriveSnapshot& before,
                                        const DriveSnapshot& after, const std::string& game_command);

// Writes the record of directory (a DOS path) in the root of drive C, once
// the launcher would enter it on these drives. A Failure when it would
// not (installs-to naming a directory that is not there), or when the
// record cannot be written.
Result<> record_installation(const std::vector<handover::Drive>& drives, const std::string& directory,
                             const Setting& installs_to);

} // namespace play
