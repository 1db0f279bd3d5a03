// What the play command knows of the game: the image given as the CD and
// its settings, the images the settings list, and the game's identity.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game.h"
#include "host_files.h"
#include "scoped_variable.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

class PlayGame : public InTempDirectory {
protected:
    void SetUp() override
    {
        fs::create_directories(path("cd"));
        fs::create_directories(path("config/brumvel"));
        write_host_file(path("cd/GAME.CUE"), "");
        write_host_file(path("cd/DISC2.ISO"), "");
        write_host_file(path("cd/brumvel-play.conf"), "install = I\ngame = G\n");
        fs::create_symlink(path("cd/GAME.CUE"), path("link.cue"));
    }

    Game game(const std::string& given, const std::string& user_settings = "")
    {
        write_host_file(path("config/brumvel/brumvel-play.conf"), user_settings);
        Result<Game> read = read_game(given);
        EXPECT_TRUE(read) << read.failure().message.text();
        return read ? *read : Game{};
    }

    ScopedVariable config{"XDG_CONFIG_HOME", path("config").c_str()};
};

// An image given is the CD: its settings are the publisher's beside it,
// and the user's section that names it by its real path.
TEST_F(PlayGame, AnImageGivenIsTheCd)
{
    Game played = game(path("link.cue"), "[" + path("cd/GAME.CUE") + "]\ngame = USER.EXE\n[" + path("cd") +
                                             "]\ngame = DIRECTORY.EXE\n");
    EXPECT_EQ(played.image, path("cd/GAME.CUE"));
    EXPECT_EQ(played.distribution, path("cd"));
    EXPECT_EQ(played.settings.install.value, "I");
    EXPECT_EQ(played.settings.game.value, "USER.EXE");
    EXPECT_EQ(game(path("cd")).image, "");

    Result<Game> none = read_game(path("nothing.cue"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.failure().message.text(),
              "cannot open the distribution directory " + path("nothing.cue") + ": No such file or directory");
}

// The images that the settings list, from the distribution directory; the
// image given brings the others of a list that names it, else it is alone.
TEST_F(PlayGame, TheImagesOfTheCd)
{
    struct Case {
        std::string given, cdrom;
        std::vector<std::string> images;  // empty: a failure
    } cases[] = {
        {path("cd"), "GAME.CUE", {path("cd/GAME.CUE")}},
        {path("cd"), " GAME.CUE ,DISC2.ISO, /elsewhere/disc 3.iso", {path("cd/GAME.CUE"), path("cd/DISC2.ISO"),
                                                                    "/elsewhere/disc 3.iso"}},
        {path("cd"), "yes", {}},
        {path("link.cue"), "", {path("cd/GAME.CUE")}},
        {path("link.cue"), "no", {path("cd/GAME.CUE")}},
        {path("link.cue"), "DISC2.ISO", {path("cd/GAME.CUE")}},
        {path("link.cue"), "../link.cue, DISC2.ISO", {path("cd/../link.cue"), path("cd/DISC2.ISO")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given + " " + c.cdrom);
        Game played = game(c.given, c.cdrom.empty() ? "" : "cdrom = " + c.cdrom + "\n");
        Result<std::vector<std::string>> images = cd_images(played);
        ASSERT_TRUE(images) << images.failure().message.text();
        EXPECT_EQ(*images, c.images);
    }
    Result<std::vector<std::string>> empty = cd_images(game(path("cd"), "cdrom = GAME.CUE,\n"));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.failure().message.text(),
              path("config/brumvel/brumvel-play.conf") + ":1: \"cdrom\" has an empty name between its commas");
}

// A primary volume descriptor and nothing else: an ISO 9660 image of 17
// sectors with that volume identifier.
std::string iso_image(const std::string& identifier)
{
    std::string descriptor(2048, '\0');
    descriptor.replace(0, 7, "\x01" "CD001" "\x01");
    descriptor.replace(40, 32, (identifier + std::string(32, ' ')).substr(0, 32));
    descriptor.replace(80, 4, std::string("\x11\0\0\0", 4));
    descriptor.replace(128, 2, std::string("\0\x08", 2));
    return std::string(16 * 2048, '\0') + descriptor;
}

// A CD that can be mounted elsewhere is named by its volume, a rip of it
// too; any other game by its directory.
TEST_F(PlayGame, TheIdentity)
{
    Game plain{"/home/me/game", {}};
    EXPECT_EQ(identity(plain), "/home/me/game");
    Game image = plain;
    image.image = "/home/me/game/GAME.CUE";
    EXPECT_EQ(identity(image), "/home/me/game/GAME.CUE") << "an image without a volume";
    image.volume = Volume{"GAME_DISC_1", "GAME_DIS.C_1", 681574400};
    EXPECT_EQ(identity(image), "cd:GAME_DISC_1:681574400");
    Game mounted{"/media/cdrom0/GAME", {}};
    mounted.volume = image.volume;
    mounted.below_volume = "/GAME";
    EXPECT_EQ(identity(mounted), "cd:GAME_DISC_1:681574400:/GAME");
    mounted.below_volume = "";
    EXPECT_EQ(identity(mounted), identity(image)) << "the CD and its image";

    // As read, and as the path of the CD gives it, through a link too.
    write_host_file(path("cd/GAME.ISO"), iso_image("GAME_DISC_1"));
    fs::create_symlink(path("cd/GAME.ISO"), path("game.iso"));
    const std::string key = "cd:GAME_DISC_1:" + std::to_string(17 * 2048);
    EXPECT_EQ(identity(game(path("game.iso"))), key);
    EXPECT_EQ(identity_at(path("game.iso")), key);
    EXPECT_EQ(identity_at(path("cd")), path("cd")) << "no CD's file system";
    EXPECT_EQ(identity_at(path("link.cue")), path("cd/GAME.CUE")) << "an image without a volume";
    EXPECT_EQ(identity_at(path("gone")), std::nullopt);
}

} // namespace
