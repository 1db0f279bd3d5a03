// One play command from its start to its end: the game, the programs it
// runs, the prefix it plays on, what DOSBox knows, and DOSBox's log once a
// run has opened it. Everything the menu must not be shown without is
// found and checked when it starts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dosbox_keys.h"
#include "dosbox_log.h"
#include "drive_table.h"
#include "game.h"
#include "own_dosbox_layer.h"
#include "prefix.h"
#include "private_directory.h"
#include "result.h"

namespace play {

struct Session {
    explicit Session(Game played) : game(std::move(played)) {}

    Game game;
    std::string launcher;  // the launcher's executable
    std::string emulator;  // DOSBox's or Wine's executable, as the settings say
    PlayPrefix prefix;
    DosboxKeys dosbox_keys;
    // The drive table as the session read it before the first menu, for
    // the first launcher run; each later one reads it again.
    std::optional<handover::DriveTable> table_before_menu;
    bool texts_told = false;  // what the launcher will not find was said
    std::optional<PrivateDirectory> texts;  // the launcher's texts out of the CD's image (launcher_texts.h)

    // Where the launcher runs: the texts' directory, else the distribution.
    const std::string& launcher_directory() const { return texts ? texts->path() : game.distribution; }

    // DOSBox's log, opened for the first run; null when it cannot be, and
    // the user was told once that each run keeps DOSBox's messages only
    // while it lasts.
    const DosboxLog* dosbox_log();

    // What the command's own DOSBox layer is made from (own_dosbox_layer.h),
    // the user's DOSBox file being at user_file (host.h): the player's
    // machine read for the first DOSBox run, the file for each. A file that
    // cannot be read is told once, and taken as setting nothing: DOSBox,
    // run by the same user, cannot read it either.
    LayerFacts dosbox_layer_facts(const std::string& user_file);

    // Tells the message unless it was told before in the session.
    void tell_once(const Message& message);

private:
    std::unique_ptr<DosboxLog> log_;
    bool without_log_ = false;
    std::optional<Machine> machine_;
    std::vector<std::string> told_;
};

// The session of the game in the directory given on the command line (the
// current one when none was).
Result<Session> start_session(const std::string& given);

} // namespace play
