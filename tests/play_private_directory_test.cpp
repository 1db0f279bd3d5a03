#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host_files.h"
#include "private_directory.h"
#include "scoped_variable.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

class PlayPrivateDirectory : public InTempDirectory {};

TEST_F(PlayPrivateDirectory, InAnAbsoluteTmpdir)
{
    struct Case {
        const char* tmpdir;  // null: unset
        std::string base;
    } cases[] = {
        {nullptr, "/tmp"},    {"", "/tmp"},     {"/var/tmp", "/var/tmp"}, {"/a b/\"c\" $d", "/a b/\"c\" $d"},
        {"relative", "/tmp"}, {"./x", "/tmp"},  {"/caf\xC3\xA9", "/caf\xC3\xA9"},
    };
    ScopedVariable tmpdir("TMPDIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir == nullptr ? "unset" : c.tmpdir);
        tmpdir.set(c.tmpdir);
        EXPECT_EQ(private_directory_base(), c.base);
    }
}

// What a killed run left in TMPDIR is removed by the next run, and only
// that: not a directory whose run (or a program of it) still holds its
// lock, not one made a moment ago, nor anything that is not a private
// directory.
TEST_F(PlayPrivateDirectory, TheNextRunRemovesWhatAKilledRunLeft)
{
    ScopedVariable tmpdir("TMPDIR", directory.c_str());
    auto make = [&](const std::string& name, bool old) {
        fs::create_directories(path(name + "/c"));
        write_host_file(path(name + "/dosbox.conf"), "");
        if (old) {
            fs::last_write_time(path(name), fs::file_time_type::clock::now() - std::chrono::minutes(1));
        }
    };
    make("brumvel-play-KILLED", true);
    make("brumvel-play-LOCKED", true);
    make("brumvel-play-NEWONE", false);
    make("brumvel-play-toolong", true);
    make("elsewhere", true);
    fs::create_directory_symlink(path("elsewhere"), path("brumvel-play-LINKED"));
    int held = open(path("brumvel-play-LOCKED").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        Result<PrivateDirectory> run = make_private_directory();
        ASSERT_TRUE(run) << run.failure().message.text();
        EXPECT_FALSE(fs::exists(path("brumvel-play-KILLED")));
        for (const char* kept : {"brumvel-play-LOCKED", "brumvel-play-NEWONE", "brumvel-play-toolong",
                                 "elsewhere/dosbox.conf", "brumvel-play-LINKED"}) {
            EXPECT_TRUE(fs::exists(path(kept))) << kept;
        }
        // Its own is locked while it lives, for whoever looks next.
        int other = open(run->path().c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }
    close(held);
}

} // namespace
