#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "drive_table.h"
#include "host_files.h"
#include "prefix.h"
#include "scoped_variable.h"
#include "text.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

class PlayPrefixChoice : public InTempDirectory {};

// The prefix the play command plays on: the user's when there is one,
// else the game's own, made once, whole, with drive C as Wine makes it.
TEST_F(PlayPrefixChoice, ThePrefixToPlayOn)
{
    fs::create_directories(path("home"));
    ScopedVariable home("HOME", path("home").c_str()), wineprefix("WINEPREFIX", nullptr),
        data("XDG_DATA_HOME", nullptr);
    Result<PlayPrefix> prefix = Failure{FAILED, {}};

    wineprefix.set("relative/prefix");  // given, though it does not exist yet
    prefix = choose_prefix(path("here"), "/cd/game", "GAME.COM");
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, path("here/relative/prefix"));
    EXPECT_TRUE(prefix->given);
    EXPECT_EQ(prefix->made, PlayPrefix::Made::no);
    wineprefix.set(nullptr);

    // Neither WINEPREFIX nor ~/.wine: the play command's own, in the data
    // directory, a relative XDG_DATA_HOME being no directory.
    data.set("relative/data");
    prefix = choose_prefix(path("here"), "/cd/game", "GAME.COM");
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    const std::string own = path("home/.local/share/brumvel/games/game-") + hash_name("/cd/game");
    EXPECT_EQ(prefix->path, own);
    EXPECT_FALSE(prefix->given);
    EXPECT_EQ(prefix->made, PlayPrefix::Made::fresh);
    EXPECT_TRUE(fs::is_directory(own + "/drive_c"));
    EXPECT_EQ(fs::read_symlink(own + "/dosdevices/c:"), "../drive_c");
    EXPECT_EQ(handover::drive_table_drives(own).size(), 1u);
    EXPECT_EQ(read_host_file(own + "/game"), "/cd/game\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(path("home/.local/share/brumvel/games")), fs::directory_iterator()),
              1)
        << "a temporary directory was left beside it";

    // Another game has a table of its own.
    Result<PlayPrefix> other = choose_prefix(path("here"), "/cd/other", "OTHER.COM");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->path, path("home/.local/share/brumvel/games/other-") + hash_name("/cd/other"));

    // Made once: then used as it is, even without its drive C.
    fs::remove(own + "/dosdevices/c:");
    prefix = choose_prefix(path("here"), "/cd/game", "GAME.COM");
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, own);
    EXPECT_EQ(prefix->made, PlayPrefix::Made::no);
    EXPECT_FALSE(fs::exists(own + "/dosdevices/c:"));

    data.set(path("data"));
    prefix = choose_prefix(path("here"), "/cd/game", "GAME.COM");
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, path("data/brumvel/games/game-") + hash_name("/cd/game"));
    EXPECT_EQ(prefix->made, PlayPrefix::Made::fresh);

    // Wine's own prefix, once there is one, is the user's.
    fs::create_directories(path("home/.wine"));
    prefix = choose_prefix(path("here"), "/cd/game", "GAME.COM");
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, path("home/.wine"));
    EXPECT_TRUE(prefix->given);

    fs::remove(path("home/.wine"));
    write_host_file(path("file"), "");
    data.set(path("file/data"));
    prefix = choose_prefix(path("here"), "/cd/game", "GAME.COM");
    ASSERT_FALSE(prefix);
    EXPECT_NE(prefix.failure().message.text().find("cannot make the drive table " + path("file/data/brumvel/games/")),
              std::string::npos)
        << prefix.failure().message.text();

    home.set(nullptr);
    data.set(nullptr);
    prefix = choose_prefix(path("here"), "/cd/game", "GAME.COM");
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, "");
}

// A first run killed while it made the prefix leaves its temporary
// directory beside it; the next run removes it, and only such as it.
TEST_F(PlayPrefixChoice, WhatAKilledFirstRunLeftIsRemoved)
{
    fs::create_directories(path("home"));
    ScopedVariable home("HOME", path("home").c_str()), wineprefix("WINEPREFIX", nullptr),
        data("XDG_DATA_HOME", path("data").c_str());
    const std::string key = "game-" + hash_name("/cd/game");
    auto make = [&](const std::string& name, bool old) {
        fs::create_directories(path("data/brumvel/games/" + name + "/dosdevices"));
        if (old) {
            fs::last_write_time(path("data/brumvel/games/" + name),
                                fs::file_time_type::clock::now() - std::chrono::minutes(2));
        }
    };
    make(key + ".a1B2c3", true);
    make(key + ".NEW123", false);  // a run may be making it now
    make(key + ".toolong7", true);
    make("other.a1B2c3", true);
    make("elsewhere", true);
    fs::create_directory_symlink(path("data/brumvel/games/elsewhere"), path("data/brumvel/games/" + key + ".LINK00"));
    ASSERT_TRUE(choose_prefix(path("here"), "/cd/game", "GAME.COM"));
    EXPECT_FALSE(fs::exists(path("data/brumvel/games/" + key + ".a1B2c3")));
    for (const std::string& kept : {key + ".NEW123", key + ".toolong7", std::string("other.a1B2c3"), key + ".LINK00",
                                   std::string("elsewhere"), key}) {
        EXPECT_TRUE(fs::exists(path("data/brumvel/games/") + kept)) << kept;
    }
}

} // namespace
