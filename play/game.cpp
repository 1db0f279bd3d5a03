#include "game.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

#include "drive_table.h"
#include "regular_file.h"
#include "user_directories.h"

namespace play {

namespace {

constexpr std::size_t SETTINGS_LIMIT = 64 * 1024;

// The settings file at path read over the game's settings, when there is
// one: whether there was.
Result<bool> read_settings_file(const std::string& path, const std::string& name, Game& game)
{
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
        return false;
    }
    Result<std::string> text = read_regular_file(path, SETTINGS_LIMIT);
    if (!text) {
        return text.failure();
    }
    if (Result<> read = read_settings(*text, name, game.distribution, game.settings); !read) {
        return read.failure();
    }
    return true;
}

// The distribution's file, then the user's.
Result<> read_all_settings(const std::string& given, Game& game)
{
    std::string own = given.empty() ? SETTINGS_FILE : given + "/" + SETTINGS_FILE;
    std::string config = config_home();
    std::string user = config.empty() ? "" : config + "/brumvel/" + SETTINGS_FILE;
    Result<bool> in_distribution = read_settings_file(game.distribution + "/" + SETTINGS_FILE, own, game);
    if (!in_distribution) {
        return in_distribution.failure();
    }
    Result<bool> in_user = user.empty() ? Result<bool>(false) : read_settings_file(user, user, game);
    if (!in_user) {
        return in_user.failure();
    }
    if (!*in_distribution && !*in_user) {
        return Failure{FAILED, Message("no ", own, user.empty() ? Message() : Message(" and no ", user),
                                       ": start brumvel-play in the game's distribution directory, or name the "
                                       "game's commands in ",
                                       user.empty() ? Message("the user's settings file") : Message(user))};
    }
    Message names = *in_distribution && *in_user ? Message(own, " or ", user) : *in_user ? Message(user) : Message(own);
    return complete_settings(game.settings, names);
}

} // namespace

std::string identity(const Game& game) { return game.distribution; }

std::optional<std::string> identity_at(const std::string& path) { return handover::resolved_path(path); }

std::string cd_image(const Game& game)
{
    const std::string& image = game.settings.image.value;
    return image[0] == '/' ? image : game.distribution + "/" + image;
}

Result<Game> read_game(const std::string& given)
{
    std::string directory = given.empty() ? "." : given;
    std::optional<std::string> distribution = handover::resolved_path(directory);
    if (!distribution) {
        return Failure{FAILED, Message("cannot open the distribution directory ", directory, ": ", cause(errno))};
    }
    Game game{*distribution, {}};
    if (Result<> read = read_all_settings(given, game); !read) {
        return read.failure();
    }
    return game;
}

} // namespace play
