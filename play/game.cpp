/*
 * Turns the path given on the command line into a Game and derives the key that tells games apart.
 * read_game resolves the path, merges the distribution's settings with the user's, and looks up
 * the CD's volume last. identity and identity_at both end in identity_of, so a game that was read
 * and a bare path to the same CD come to the same key. cd_images needs a Game whose settings are
 * already read.
 */
#include "game.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "cd_mount.h"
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
    // Only a missing file means "no settings here"; any other error goes on to the read, whose
    // failure is passed to the caller.
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
        return false;
    }
    Result<std::string> text = read_regular_file(path, SETTINGS_LIMIT);
    if (!text) {
        return text.failure();
    }
    const std::string& named = game.image.empty() ? game.distribution : game.image;
    if (Result<> read = read_settings(*text, name, named, game.settings); !read) {
        return read.failure();
    }
    return true;
}

// The distribution's file as the user would name it: in the directory
// given, or beside the image given.
std::string own_settings_name(const std::string& given, bool image)
{
    // For messages only; the file itself is opened by its resolved path. The image "cds/game.iso"
    // gives "cds/" and the file's name, a bare "game.iso" the file's name alone.
    if (!image) {
        return given.empty() ? SETTINGS_FILE : given + "/" + SETTINGS_FILE;
    }
    std::size_t slash = given.rfind('/');
    return slash == std::string::npos ? SETTINGS_FILE : given.substr(0, slash + 1) + SETTINGS_FILE;
}

// The distribution's file, then the user's.
Result<> read_all_settings(const std::string& given, Game& game)
{
    std::string own = own_settings_name(given, !game.image.empty());
    std::string config = config_home();
    std::string user = config.empty() ? "" : config + "/brumvel/" + SETTINGS_FILE;
    // This order matters: the user's file is read second, over what the distribution's has set.
    Result<bool> in_distribution = read_settings_file(game.distribution + "/" + SETTINGS_FILE, own, game);
    if (!in_distribution) {
        return in_distribution.failure();
    }
    Result<bool> in_user = user.empty() ? Result<bool>(false) : read_settings_file(user, user, game);
    if (!in_user) {
        return in_user.failure();
    }
    // One of the two files is enough; only when both are missing is there nothing to start from.
    if (!*in_distribution && !*in_user) {
        return Failure{FAILED, Message("no ", own, user.empty() ? Message() : Message(" and no ", user),
                                       ": start brumvel-play in the game's distribution directory, or name the "
                                       "game's commands in ",
                                       user.empty() ? Message("the user's settings file") : Message(user))};
    }
    Message names = *in_distribution && *in_user ? Message(own, " or ", user) : *in_user ? Message(user) : Message(own);
    return complete_settings(game.settings, names);
}

// The volume that names the game of the CD at real (links resolved): an
// image's, or the mounted CD's that a directory lies on.
std::optional<Volume> volume_at(const std::string& real, bool image, std::string& below)
{
    // below is filled only for a directory; for an image it stays as the caller left it, empty.
    if (!image) {
        return mounted_cd_volume(real, below);
    }
    // An image whose volume cannot be read is no failure: the game is then named by its path.
    Result<Volume> volume = image_volume(real);
    return volume ? std::optional<Volume>(*volume) : std::nullopt;
}

std::string identity_of(const std::string& real, const std::optional<Volume>& volume, const std::string& below)
{
    if (!volume) {
        return real;
    }
    // A volume BRUMVEL of 1000 bytes gives "cd:BRUMVEL:1000", and with the directory "/GAME" below
    // its root "cd:BRUMVEL:1000:/GAME". Stored tables are found by this text, so a change of form
    // would lose them.
    std::string key = "cd:" + volume->identifier + ":" + std::to_string(volume->size);
    return below.empty() ? key : key + ":" + below;
}

} // namespace

std::string identity(const Game& game)
{
    return identity_of(game.image.empty() ? game.distribution : game.image, game.volume, game.below_volume);
}

std::optional<std::string> identity_at(const std::string& path)
{
    std::optional<std::string> real = handover::resolved_path(path);
    struct stat status;
    if (!real || ::stat(real->c_str(), &status) != 0) {
        return std::nullopt;
    }
    std::string below;
    // below is passed by reference, so identity_of sees what volume_at wrote to it, whichever
    // argument is evaluated first.
    return identity_of(*real, volume_at(*real, !S_ISDIR(status.st_mode), below), below);
}

Result<std::vector<std::string>> cd_images(const Game& game)
{
    std::vector<std::string> images;
    if (game.settings.cdrom == Settings::Cdrom::image) {
        for (const std::string& name : image_names(game.settings.image.value)) {
            if (name.empty()) {
                return Failure{FAILED, Message(game.settings.image.where,
                                               ": \"cdrom\" has an empty name between its commas")};
            }
            images.push_back(name[0] == '/' ? name : game.distribution + "/" + name);
        }
    }
    // The image played as the CD brings the other discs of a list that
    // names it; else it is the one disc.
    bool listed = std::any_of(images.begin(), images.end(),
                              [&](const std::string& image) { return handover::resolved_path(image) == game.image; });
    // The comparison is between resolved paths, as game.image is one; a listed name that does not
    // resolve matches nothing.
    if (game.image.empty() || listed) {
        return images;
    }
    return std::vector<std::string>{game.image};
}

Result<Game> read_game(const std::string& given)
{
    // Only the lookup uses "."; given goes on empty, so that messages name the settings file
    // without a directory.
    std::string named = given.empty() ? "." : given;
    std::optional<std::string> real = handover::resolved_path(named);
    struct stat status;
    if (!real || ::stat(real->c_str(), &status) != 0) {
        return Failure{FAILED, Message("cannot open the distribution directory ", named, ": ", cause(errno))};
    }
    Game game{*real, {}};
    if (!S_ISDIR(status.st_mode)) {
        game.image = *real;
        // At least one character is kept: "/game.iso" lies in "/", "/cd/game.iso" in "/cd".
        game.distribution = real->substr(0, std::max<std::size_t>(real->rfind('/'), 1));
    }
    if (Result<> read = read_all_settings(given, game); !read) {
        return read.failure();
    }
    // Needs image and distribution as set above, and fills below_volume as well, which identity
    // reads together with the volume.
    game.volume = volume_at(game.image.empty() ? game.distribution : game.image, !game.image.empty(),
                            game.below_volume);
    return game;
}

} // namespace play
