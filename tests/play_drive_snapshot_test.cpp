// Drive C listed by names: what a snapshot holds of a real tree, and the
// limits that keep a huge or looping tree from holding the command.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "drive_snapshot.h"
#include "file_powers.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace play;
using Names = std::vector<std::string>;

// Each listed directory's files and directories, sorted.
std::map<std::string, std::pair<Names, Names>> contents(const DriveSnapshot& snapshot)
{
    std::map<std::string, std::pair<Names, Names>> all;
    for (const DirectoryListing& listing : snapshot.listings()) {
        // Looking up the path makes its entry, and the two names refer into the map, so assigning
        // to them fills it. The names are sorted because a directory is read in no fixed order.
        auto& [files, directories] = all[listing.path];
        files = listing.files;
        directories = listing.directories;
        std::ranges::sort(files);
        std::ranges::sort(directories);
    }
    return all;
}

class DriveSnapshotTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.path(name); }
    // googletest makes a new fixture object for each test, so each starts with a scratch directory
    // of its own.
    ScratchDirectory scratch{"snapshot"};
};

// Directories and regular files, nothing else, and no link followed: a
// link back up would make the tree endless.
TEST_F(DriveSnapshotTest, NamesOfDirectoriesAndRegularFilesOnly)
{
    scratch.write("c/AUTOEXEC.BAT", "");
    scratch.write("c/GAMES/NEW/GAME.EXE", "MZ");
    scratch.write("c/GAMES/NEW/game.dat", "");
    fs::create_directories(path("c/EMPTY"));
    // The target is taken from the directory that holds the link, so this one leads from GAMES
    // back to c.
    fs::create_directory_symlink("..", path("c/GAMES/UP"));
    fs::create_symlink("AUTOEXEC.BAT", path("c/LINK.BAT"));
    ASSERT_EQ(mkfifo(path("c/PIPE").c_str(), 0600), 0);
    // The root handed over is itself a link and has to be followed; only links found below it are
    // left out.
    fs::create_directory_symlink(path("c"), path("drive_c"));
    const std::map<std::string, std::pair<Names, Names>> expected = {
        {"", {{"AUTOEXEC.BAT"}, {"EMPTY", "GAMES"}}},
        {"EMPTY", {{}, {}}},
        {"GAMES", {{}, {"NEW"}}},
        {"GAMES/NEW", {{"GAME.EXE", "game.dat"}, {}}},
    };
    // The result must not depend on the number of threads; eight is more than the four directories
    // there are to list.
    for (unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        Result<DriveSnapshot> snapshot = snapshot_drive(path("drive_c"), {.threads = threads});
        ASSERT_TRUE(snapshot) << snapshot.failure().message.text();
        EXPECT_TRUE(snapshot->whole());
        EXPECT_EQ(contents(*snapshot), expected);
        ASSERT_NE(snapshot->find("GAMES/NEW"), nullptr);
        EXPECT_EQ(snapshot->find("GAMES/NEW")->path, "GAMES/NEW");
        EXPECT_EQ(snapshot->find("GAMES/UP"), nullptr);
    }
}

// Of the 40 nested directories, 32 are listed below the root. Stopping at that depth does not
// count as a loss: the snapshot still calls itself whole, unlike one that ran out of names.
TEST_F(DriveSnapshotTest, ADeepTreeIsListedToTheDepthARecordCanName)
{
    std::string deep = "c";
    for (int i = 0; i < 40; ++i) {
        deep += "/D";
    }
    fs::create_directories(path(deep));
    Result<DriveSnapshot> snapshot = snapshot_drive(path("c"));
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->whole());
    ASSERT_EQ(snapshot->listings().size(), 33u) << "the root and 32 below it";
    // In a single chain a directory is found only through its parent, so the last listing is the
    // deepest. Its path has 32 names and therefore 31 slashes.
    const DirectoryListing& deepest = snapshot->listings().back();
    EXPECT_EQ(std::ranges::count(deepest.path, '/'), 31);
    EXPECT_TRUE(deepest.directories.empty()) << "the names below it are not kept either";
}

TEST_F(DriveSnapshotTest, TooManyNamesLeaveItNotWhole)
{
    // Thirty files spread over D0, D1 and D2 make 33 names with the directories. A limit of 33 is
    // just enough and 32 is one short, which is still a success and shows only in whole().
    for (int i = 0; i < 30; ++i) {
        scratch.write("c/D" + std::to_string(i % 3) + "/F" + std::to_string(i), "");
    }
    for (std::size_t names : {33u, 32u}) {
        SCOPED_TRACE(names);
        Result<DriveSnapshot> snapshot = snapshot_drive(path("c"), {.names = names});
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->whole(), names == 33u);
    }
}

TEST_F(DriveSnapshotTest, ARootThatCannotBeListedFails)
{
    // Without its root there is nothing to snapshot, so this is a failure, whereas a directory
    // below the root that cannot be read is kept empty.
    Result<DriveSnapshot> snapshot = snapshot_drive(path("nowhere"));
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.failure().status, FAILED);
    EXPECT_EQ(snapshot.failure().message.text(), "cannot list " + path("nowhere") + ": No such file or directory");
}

// A directory that may not be read is there, with nothing in it; the rest
// is listed.
TEST_F(DriveSnapshotTest, ADirectoryThatCannotBeReadIsKeptEmpty)
{
    scratch.write("c/LOCKED/SECRET.TXT", "");
    scratch.write("c/OPEN/GAME.EXE", "");
    fs::permissions(path("c/LOCKED"), fs::perms::none);
    // Permission bits do not stop a privileged user, so the file powers are dropped first, and in
    // a child, so that the test's own process keeps them.
    ChildResult child = run_in_child([this] {
        without_file_powers();
        Result<DriveSnapshot> snapshot = snapshot_drive(path("c"));
        if (!snapshot) {
            std::exit(1);
        }
        std::string text;
        // The map gives the paths in order, the root's empty one first. Only files follow a path
        // in brackets, so nothing after [LOCKED] means that none of its names were read.
        for (const auto& [at, names] : contents(*snapshot)) {
            text += "[" + at + "]";
            for (const std::string& name : names.first) {
                text += " " + name;
            }
        }
        child_report(text);
        std::exit(0);
    });
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_EQ(child.report, "[][LOCKED][OPEN] GAME.EXE");
}

} // namespace
