// Many games on one machine, through the play command with the real
// DOSBox: each game its own drive C and record on the command's own
// tables, the record written for installers that leave none, another
// game's record on the user's own drive C, the shared drive C of earlier
// versions, and the games listed and removed. The second game (OTHER.COM)
// writes C:\OTHER.TXT where the demo game writes C:\PLAYED.TXT; the tests'
// installers INSTTOP, INSTSUB and INSTTWO copy it to C:\MYGAME, to
// C:\GAMES\NEW and to both C:\ONE and C:\TWO, and leave no record.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "play_fixture.h"
#include "record_bytes.h"

namespace {

using namespace play_test;

class PlayGames : public PlayInDosbox {
protected:
    // On the play command's own tables, in the data directory.
    void use_own_tables() { extra_environment = {"WINEPREFIX="}; }

    // A second game's distribution, beside the first.
    fs::path other_game(const std::string& install, const std::string& more = "", const std::string& name = "other")
    {
        fs::path first = distribution;
        use_distribution(root / name);
        use_settings("install = " + install + "\ngame = OTHER.COM\n" + more);
        fs::path other = distribution;
        distribution = first;
        return other;
    }

    // Started in directory, the keys typed once the menu shows; the status.
    int play(const fs::path& directory, const std::string& keys)
    {
        working_directory = directory;
        PtyTerminal& t = start();
        if (!keys.empty()) {
            EXPECT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
            t.send(keys);
        }
        return t.wait_exit(RUN_WAIT);
    }

    fs::path table_of(const std::string& game_directory) const
    {
        for (const auto& entry : fs::directory_iterator(root / "data/brumvel/games")) {
            if (read(entry.path() / "game") == game_directory + "\n") {
                return entry.path();
            }
        }
        return {};
    }
};

// From a fresh home, the demo and two more games, each installed and
// played with nothing written by hand: installing one game never makes
// another start, for each has its own drive C.
TEST_F(PlayGames, ThreeGamesEachPlayTheirOwn)
{
    use_own_tables();
    EXPECT_EQ(play(distribution, "I"), 0) << own_lines();
    EXPECT_EQ(read(table_of(distribution) / "drive_c/PLAYED.TXT"), installed_marker);

    // The other games' menus, then their installers, which leave no record.
    struct Other {
        std::string install, directory;
    } others[] = {{"INSTTOP.COM", "C:\\MYGAME"}, {"INSTSUB.COM", "C:\\GAMES\\NEW"}};
    for (const Other& o : others) {
        SCOPED_TRACE(o.install);
        fs::path other = other_game(o.install, "", o.install.substr(0, 7));
        EXPECT_EQ(play(other, "I"), 0) << own_lines();
        EXPECT_NE(own_lines().find("brumvel-play: the installer left no install record: wrote one for " + o.directory +
                                   "\n"),
                  std::string::npos)
            << own_lines();
        fs::path other_c = table_of(other) / "drive_c";
        EXPECT_EQ(read(other_c / "OTHER.TXT"), o.directory + "\r\n\r\n");
        EXPECT_FALSE(fs::exists(other_c / "PLAYED.TXT"));
        EXPECT_EQ(read(other_c / "brumvel.dir"), install_record(o.directory));
    }

    // And the first game goes straight into its own again.
    fs::remove(table_of(distribution) / "drive_c/PLAYED.TXT");
    EXPECT_EQ(play(distribution, ""), 0) << own_lines();
    EXPECT_EQ(read(table_of(distribution) / "drive_c/PLAYED.TXT"), installed_marker);
    EXPECT_FALSE(fs::exists(table_of(distribution) / "drive_c/OTHER.TXT"));
}

// Where an installer that leaves no record put the game is found by
// comparing drive C before and after it; what cannot be told is said,
// with the setting that tells it.
TEST_F(PlayGames, InstallersThatLeaveNoRecord)
{
    struct Case {
        std::string install, more;
        std::string recorded;  // the directory; empty: it cannot be told
    } cases[] = {
        {"INSTTOP.COM", "", "C:\\MYGAME"},
        {"INSTSUB.COM", "", "C:\\GAMES\\NEW"},
        {"INSTTWO.COM", "", ""},
        {"INSTTWO.COM", "installs-to = C:\\TWO\n", "C:\\TWO"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.install + " " + c.more);
        use_drive_c("drive_c" + std::to_string(++round));
        fs::create_directories(drive_c / "GAMES/BRUMVEL");  // a parent that was there
        fs::path other = other_game(c.install, c.more);
        working_directory = other;
        if (c.recorded.empty()) {
            EXPECT_EQ(install_and_come_back(true), 0);
            EXPECT_NE(own_lines().find("C:\\ONE"), std::string::npos) << own_lines();
            EXPECT_NE(own_lines().find("installs-to"), std::string::npos) << own_lines();
            EXPECT_FALSE(fs::exists(drive_c / "brumvel.dir"));
            continue;
        }
        EXPECT_EQ(play(other, "I"), 0) << own_lines();
        EXPECT_EQ(read(drive_c / "OTHER.TXT"), c.recorded + "\r\n\r\n");
        EXPECT_EQ(read(drive_c / "brumvel.dir"), install_record(c.recorded));
        // On the user's own prefix, what the command wrote is noted.
        EXPECT_NE(read(table_of(other) / "made").find(c.recorded), std::string::npos);
        fs::remove_all(root / "data");
    }
}

// On the user's own drive C, another game's record neither starts that
// game nor is replaced: this game's menu is shown, and said why.
TEST_F(PlayGames, AnotherGamesRecordOnTheUsersDriveC)
{
    fs::create_directories(drive_c / "GAMES/BRUMVEL");
    fs::copy_file(fs::path(DEMO_DIRECTORY) / "GAME.COM", drive_c / "GAMES/BRUMVEL/GAME.COM");
    install_by_hand("C:\\GAMES\\BRUMVEL");
    const std::string record = read(drive_c / "BRUMVEL.DIR");
    fs::path other = other_game("INSTTOP.COM");
    EXPECT_EQ(play(other, "E"), 0);
    EXPECT_NE(own_lines().find("brumvel-play: the install record on drive C names C:\\GAMES\\BRUMVEL, which holds no "
                               "OTHER.COM: it is another game's, so this game's menu is shown\n"),
              std::string::npos)
        << own_lines();
    EXPECT_FALSE(fs::exists(drive_c / "PLAYED.TXT"));

    working_directory = other;
    EXPECT_EQ(install_and_come_back(true), 0);
    EXPECT_NE(own_lines().find("is another game's: it stays as it is"), std::string::npos) << own_lines();
    EXPECT_EQ(read(drive_c / "BRUMVEL.DIR"), record);
    // The demo still starts as it did.
    EXPECT_EQ(play(distribution, ""), 0);
    EXPECT_EQ(played(), installed_marker);
}

// The drive C that every game shared in earlier versions goes to the game
// whose program its record names; every other game gets its own.
TEST_F(PlayGames, TheSharedDriveCOfEarlierVersions)
{
    use_own_tables();
    const fs::path shared = root / "data/brumvel";
    fs::create_directories(shared / "drive_c/GAMES/BRUMVEL");
    fs::create_directories(shared / "dosdevices");
    fs::create_directory_symlink("../drive_c", shared / "dosdevices/c:");
    fs::copy_file(fs::path(DEMO_DIRECTORY) / "GAME.COM", shared / "drive_c/GAMES/BRUMVEL/GAME.COM");
    write(shared / "drive_c/BRUMVEL.DIR", install_record("C:\\GAMES\\BRUMVEL"));

    fs::path other = other_game("INSTTOP.COM");
    EXPECT_EQ(play(other, "E"), 0) << "the demo's record started another game";
    EXPECT_EQ(play(distribution, ""), 0) << own_lines();
    EXPECT_NE(own_lines().find("holds this game's installation: it is this game's drive C now"), std::string::npos)
        << own_lines();
    EXPECT_EQ(read(shared / "drive_c/PLAYED.TXT"), installed_marker);
    EXPECT_EQ(fs::read_symlink(table_of(distribution) / "dosdevices/c:"), shared / "drive_c");
}

// --list shows every game with where it is installed; --remove removes
// one's drive table, after asking on a terminal, and copes with a game
// whose files were removed by hand.
TEST_F(PlayGames, ListingAndRemoving)
{
    use_own_tables();
    EXPECT_EQ(play(distribution, "I"), 0);
    fs::path other = other_game("INSTTOP.COM");
    EXPECT_EQ(play(other, "I"), 0);
    fs::remove_all(table_of(other) / "drive_c/MYGAME");  // by hand

    working_directory = root;
    PtyTerminal& list = start({"--list"});
    EXPECT_EQ(list.wait_exit(), 0);
    EXPECT_NE(own_lines().find(distribution.string() + ": installed in C:\\GAMES\\BRUMVEL"), std::string::npos)
        << own_lines();
    EXPECT_NE(own_lines().find(other.string() + ": its record names C:\\MYGAME, which is not there"), std::string::npos)
        << own_lines();

    for (std::string answer : {"n", "y"}) {
        PtyTerminal& remove = start({"--rem", other.string()});
        ASSERT_TRUE(remove.wait_for([](const PtyTerminal& p) { return p.output().ends_with("[y/N] "); })) << own_lines();
        remove.send(answer + "\r");
        EXPECT_EQ(remove.wait_exit(), 0);
        EXPECT_EQ(table_of(other).empty(), answer == "y") << own_lines();
    }
    EXPECT_FALSE(table_of(distribution).empty());
    PtyTerminal& again = start({"--remove", other.string()});
    EXPECT_EQ(again.wait_exit(), 1);
    EXPECT_NE(own_lines().find("brumvel-play: no installed game of " + other.string()), std::string::npos)
        << own_lines();
}

} // namespace
