/*
 * Carries out the list and remove commands on top of the stored game tables. Removal turns the
 * path into an identity, finds the game with it, plans what goes, asks, and only then deletes.
 */
#include "game_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "desktop_entry.h"
#include "drive_table.h"
#include "game.h"
#include "game_tables.h"
#include "prefix.h"

namespace play {

namespace {

// The path as the game's identity was taken from it; a path that leads
// nowhere any longer is taken as it was written, made absolute.
std::string identity_at_or_as_written(const std::string& path)
{
    if (std::optional<std::string> identity = identity_at(path)) {
        return *identity;
    }
    std::string here = handover::current_directory();
    // "games/cd" written in "/mnt" becomes "/mnt/games/cd". Without a current directory the path
    // stays as written.
    return path[0] == '/' || here.empty() ? path : here + "/" + path;
}

} // namespace

Result<> list_games()
{
    std::string data = play_data_directory();
    for (const InstalledGame& game : data.empty() ? std::vector<InstalledGame>{} : installed_games(data)) {
        std::printf("%s\n", describe(game).text().c_str());
    }
    // Output is buffered, so a full disk may show only here.
    if (std::fflush(stdout) != 0) {
        return Failure{FAILED, Message("cannot write the list: ", cause(errno))};
    }
    return {};
}

Result<> remove_game_at(const std::string& path)
{
    std::string data = play_data_directory();
    std::string identity = identity_at_or_as_written(path);
    std::vector<InstalledGame> games = data.empty() ? std::vector<InstalledGame>{} : installed_games(data);
    auto game = std::find_if(games.begin(), games.end(), [&](const InstalledGame& each) {
        // The shared drive C is listed without a key and cannot be chosen here.
        return !each.key.empty() && each.identity == identity;
    });
    if (game == games.end()) {
        return Failure{FAILED, Message("no installed game of ", identity, ": brumvel-play --list shows them")};
    }
    Removal removal = plan_removal(*game, menu_entry_path(identity));
    // A refusal is a normal end, not a failure.
    if (!confirmed(removal_question(*game, removal))) {
        tell(Message("nothing was removed"));
        return {};
    }
    if (Result<> removed = remove_game(removal); !removed) {
        // The paths before the failing one are already gone by now.
        return removed;
    }
    tell(Message("removed ", identity));
    for (const std::string& kept : removal.kept) {
        tell(Message("kept ", kept, ", which brumvel-play did not make"));
    }
    return {};
}

} // namespace play
