#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "drive_table.h"
#include "host_files.h"
#include "prefix.h"
#include "scoped_variable.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

class PlayPrefixChoice : public InTempDirectory {};

// The prefix the play command plays on: the user's when there is one,
// else its own, made once, whole, with drive C as Wine makes it.
TEST_F(PlayPrefixChoice, ThePrefixToPlayOn)
{
    fs::create_directories(path("home"));
    ScopedVariable home("HOME", path("home").c_str()), wineprefix("WINEPREFIX", nullptr),
        data("XDG_DATA_HOME", nullptr);
    Result<PlayPrefix> prefix = Failure{FAILED, {}};

    wineprefix.set("relative/prefix");  // given, though it does not exist yet
    prefix = choose_prefix(path("here"));
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, path("here/relative/prefix"));
    EXPECT_TRUE(prefix->given);
    EXPECT_FALSE(prefix->made);
    wineprefix.set(nullptr);

    // Neither WINEPREFIX nor ~/.wine: the play command's own, in the data
    // directory, a relative XDG_DATA_HOME being no directory.
    data.set("relative/data");
    prefix = choose_prefix(path("here"));
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    const std::string own = path("home/.local/share/brumvel");
    EXPECT_EQ(prefix->path, own);
    EXPECT_FALSE(prefix->given);
    EXPECT_TRUE(prefix->made);
    EXPECT_TRUE(fs::is_directory(own + "/drive_c"));
    EXPECT_EQ(fs::read_symlink(own + "/dosdevices/c:"), "../drive_c");
    EXPECT_EQ(handover::drive_table_drives(own).size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(path("home/.local/share")), fs::directory_iterator()), 1)
        << "a temporary directory was left beside it";

    // Made once: then used as it is, even without its drive C.
    fs::remove(own + "/dosdevices/c:");
    prefix = choose_prefix(path("here"));
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, own);
    EXPECT_FALSE(prefix->made);
    EXPECT_FALSE(fs::exists(own + "/dosdevices/c:"));

    data.set(path("data"));
    prefix = choose_prefix(path("here"));
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, path("data/brumvel"));
    EXPECT_TRUE(prefix->made);

    // Wine's own prefix, once there is one, is the user's.
    fs::create_directories(path("home/.wine"));
    prefix = choose_prefix(path("here"));
    ASSERT_TRUE(prefix) << prefix.failure().message.text();
    EXPECT_EQ(prefix->path, path("home/.wine"));
    EXPECT_TRUE(prefix->given);

    fs::remove(path("home/.wine"));
    write_host_file(path("file"), "");
    data.set(path("file/data"));
    prefix = choose_prefix(path("here"));
    ASSERT_FALSE(prefix);
    EXPECT_NE(prefix.failure().message.text().find("cannot make the drive table " + path("file/data/brumvel") + ": "),
              std::string::npos)
        << prefix.failure().message.text();

    home.set(nullptr);
    data.set(nullptr);
    prefix = choose_prefix(path("here"));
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
    auto make = [&](const std::string& name, bool old) {
        fs::create_directories(path("data/" + name + "/dosdevices"));
        if (old) {
            fs::last_write_time(path("data/" + name), fs::file_time_type::clock::now() - std::chrono::minutes(2));
        }
    };
    make("brumvel.a1B2c3", true);
    make("brumvel.NEW123", false);  // a run may be making it now
    make("brumvel.toolong7", true);
    make("other.a1B2c3", true);
    make("elsewhere", true);
    fs::create_directory_symlink(path("data/elsewhere"), path("data/brumvel.LINK00"));
    ASSERT_TRUE(choose_prefix(path("here")));
    EXPECT_FALSE(fs::exists(path("data/brumvel.a1B2c3")));
    for (const char* kept : {"brumvel.NEW123", "brumvel.toolong7", "other.a1B2c3", "brumvel.LINK00", "elsewhere", "brumvel"}) {
        EXPECT_TRUE(fs::exists(path("data/") + kept)) << kept;
    }
}

} // namespace
