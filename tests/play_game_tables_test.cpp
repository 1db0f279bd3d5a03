// Each game its own drive table under the play command's data directory:
// the tables' names, the shared drive C of earlier versions given to the
// game whose program it holds, and the listing and removal of games, on
// the command's own tables and on a user's prefix.
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "drive_table.h"
#include "game_tables.h"
#include "host_files.h"
#include "install_record.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace play;

// A key ends in a fixed tail of 17 characters, a hyphen and sixteen hex digits, whatever comes
// before it. The checks below rely on that and cut the key from its end.
TEST(GameKey, AReadablePartAndTheIdentitysHash)
{
    // FNV-1a's own test vectors: the names of tables made by earlier runs
    // must not change.
    EXPECT_EQ(game_key("a"), "a-af63dc4c8601ec8c");
    // With no byte to hash, the digits are the start value of 64-bit FNV-1a itself, and the word
    // "game" stands in for a readable part that would be empty. The identity "/" below gets the
    // same word.
    EXPECT_EQ(game_key(""), "game-cbf29ce484222325");
    struct Case {
        std::string identity;
        // What follows the last slash, cut to 24 characters, with an underscore for each byte that
        // is not kept. "My Game (1995)" loses its blanks and parentheses, and the two bytes of the
        // é and the newline make three underscores. A dot is replaced at the start only, so ".."
        // becomes "_.".
        std::string readable;
    } cases[] = {
        {"/media/cdrom", "cdrom"},
        {"/home/me/My Game (1995)", "My_Game__1995_"},
        {"/", "game"},
        {"/srv/.hidden", "_hidden"},
        {"/srv/..", "_."},
        {"/srv/caf\xC3\xA9\n", "caf___"},
        {"/srv/" + std::string(40, 'x'), std::string(24, 'x')},
        {"cd:BRUMVEL:123456", "cd_BRUMVEL_123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        std::string key = game_key(c.identity);
        EXPECT_EQ(key.substr(0, key.size() - 17), c.readable);
        EXPECT_EQ(key[key.size() - 17], '-');
        // No position found means that the sixteen last characters are lower-case hex digits; an
        // upper-case digit would fail here.
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef", key.size() - 16), std::string::npos);
    }
    // Both readable parts are "cdrom", so the keys can differ only by the hash, which therefore
    // has to cover the whole identity and not just its last name.
    EXPECT_NE(game_key("/a/cdrom"), game_key("/b/cdrom")) << "the same readable part, two games";
}

// Each test gets a scratch directory of its own. The data directory below it is only a path at
// first: a test that makes nothing there sees a machine on which the command has never run.
class GameTables : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.path(name); }

    // A prefix laid out as Wine's, with a record on drive C for the
    // directory below it, which holds the program when one is given.
    void make_prefix(const std::string& prefix, const std::string& installed, const std::string& program)
    {
        fs::create_directories(prefix + "/drive_c");
        fs::create_directories(prefix + "/dosdevices");
        // The link's target is relative to dosdevices, so "../drive_c" is the drive_c of this
        // prefix. Making a link that exists already throws, so a test can call this only once for
        // a prefix.
        fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        if (!installed.empty()) {
            fs::create_directories(prefix + "/drive_c/" + installed);
            std::string dos = "C:\\" + installed;
            std::replace(dos.begin(), dos.end(), '/', '\\');
            // A failed assertion in a helper leaves the helper only: the test would go on, with
            // the failure noted but without the program file.
            ASSERT_EQ(handover::write_install_record(prefix + "/drive_c", dos), 0);
        }
        if (!program.empty()) {
            // The file is empty, as these tests need only its name in the directory that the
            // record names.
            write_host_file(prefix + "/drive_c/" + installed + "/" + program, "");
        }
    }

    // The pointer leads into the caller's vector, so it must not outlive that vector or a new
    // assignment to it. A key that is not listed gives null.
    const InstalledGame* listed(const std::vector<InstalledGame>& games, const std::string& key) const
    {
        auto game = std::ranges::find(games, key, &InstalledGame::key);
        return game == games.end() ? nullptr : &*game;
    }

    // Members are initialised in the order they are declared, and data calls path(), which uses
    // scratch. Swapping the two would read a scratch directory not yet constructed.
    ScratchDirectory scratch{"games"};
    const std::string data = path("data/brumvel");
};

TEST_F(GameTables, EachGameItsOwnTable)
{
    // This works out the table's paths and makes nothing on disk; make_game_table() does that.
    GameTable table = game_table(data, "/media/cdrom");
    EXPECT_EQ(table.prefix, data + "/games/" + game_key("/media/cdrom"));
    ASSERT_TRUE(make_game_table(table, "/media/cdrom"));
    ASSERT_TRUE(make_game_table(table, "/media/cdrom")) << "a table that is there is taken as it is";
    std::vector<handover::Drive> drives = handover::drive_table_drives(table.prefix);
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].root, table.drive_c);
    EXPECT_EQ(fs::read_symlink(table.prefix + "/dosdevices/c:"), "../drive_c");
    EXPECT_EQ(read_host_file(table.identity), "/media/cdrom\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(data + "/games"), fs::directory_iterator()), 1)
        << "no temporary directory left";
}

// The shared drive C of earlier versions goes to the first game whose
// program lies where its record leads, and to no other.
TEST_F(GameTables, TheSharedDriveGoesToTheGameWhoseProgramItHolds)
{
    // The file is "game.com" in lower case while the command line further down says "GAME.COM
    // nosound": the match must ignore case and leave out the arguments.
    make_prefix(data, "GAMES/BRUMVEL", "game.com");
    Result<bool> other = adopt_shared_drive(data, "/cd/other", "PLAY.EXE");
    ASSERT_TRUE(other);
    EXPECT_FALSE(*other);
    // A refusal must leave neither mark nor table, or the game that does own the program could no
    // longer take the drive.
    EXPECT_FALSE(fs::exists(adopted_mark(data)));
    EXPECT_FALSE(fs::exists(game_table(data, "/cd/other").prefix));

    Result<bool> demo = adopt_shared_drive(data, "/usr/share/brumvel/demo", "GAME.COM nosound");
    ASSERT_TRUE(demo);
    EXPECT_TRUE(*demo);
    GameTable table = game_table(data, "/usr/share/brumvel/demo");
    std::vector<handover::Drive> drives = handover::drive_table_drives(table.prefix);
    ASSERT_EQ(drives.size(), 1u);
    // The new table's C: leads to the shared directory itself, so nothing is copied and the
    // record's DOS path still finds the installed files.
    EXPECT_EQ(drives[0].root, data + "/drive_c");
    EXPECT_EQ(handover::install_record_directory(drives, {}, "C:\\GAMES\\BRUMVEL"), data + "/drive_c/GAMES/BRUMVEL");
    EXPECT_EQ(read_host_file(adopted_mark(data)), game_key("/usr/share/brumvel/demo") + "\n");

    // Another game of a program by the same name comes too late.
    Result<bool> second = adopt_shared_drive(data, "/cd/second", "GAME.COM");
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);
}

TEST_F(GameTables, WhoTakesTheSharedDriveOver)
{
    // The arguments are the key in the mark, empty when there is none, the key of the game asking,
    // and whether the program was found. A found program is needed, and the mark must be empty or
    // the game's own.
    EXPECT_TRUE(adopts_shared_drive("", "k", true));
    EXPECT_TRUE(adopts_shared_drive("k", "k", true)) << "marked, and the table not made before a crash";
    EXPECT_FALSE(adopts_shared_drive("j", "k", true));
    EXPECT_FALSE(adopts_shared_drive("", "k", false));
    Result<bool> nothing = adopt_shared_drive(data, "/cd/game", "GAME.COM");
    ASSERT_TRUE(nothing);
    // Nothing to adopt is a success that holds false, so a first run does not end in an error.
    EXPECT_FALSE(*nothing) << "no shared prefix at all";
}

TEST_F(GameTables, ListedWithWhatEachHolds)
{
    GameTable installed = game_table(data, "/cd/installed");
    ASSERT_TRUE(make_game_table(installed, "/cd/installed"));
    fs::create_directories(installed.drive_c + "/MYGAME");
    ASSERT_EQ(handover::write_install_record(installed.drive_c, "C:\\MYGAME"), 0);
    GameTable fresh = game_table(data, "/cd/fresh");
    ASSERT_TRUE(make_game_table(fresh, "/cd/fresh"));
    GameTable gone = game_table(data, "/cd/gone");
    ASSERT_TRUE(make_game_table(gone, "/cd/gone"));
    // The record is written but C:\DELETED is never made, which is how a game looks once its
    // directory was deleted by hand.
    ASSERT_EQ(handover::write_install_record(gone.drive_c, "C:\\DELETED"), 0);
    make_prefix(data, "GAMES/BRUMVEL", "");  // the shared drive, adopted by nobody yet

    std::vector<InstalledGame> games = installed_games(data);
    std::map<std::string, std::string> lines;
    for (const InstalledGame& game : games) {
        // The map makes the comparison independent of the listing's order, which is checked on the
        // vector afterwards. The shared drive has an empty key and so sorts first.
        lines[game.key] = describe(game).text();
    }
    EXPECT_EQ(lines, (std::map<std::string, std::string>{
                         {"", "the shared drive C of earlier versions: installed in C:\\GAMES\\BRUMVEL (" + data + ")"},
                         {game_key("/cd/fresh"), "/cd/fresh: not installed (" + game_key("/cd/fresh") + ")"},
                         {game_key("/cd/gone"), "/cd/gone: its record names C:\\DELETED, which is not there (" +
                                                    game_key("/cd/gone") + ")"},
                         {game_key("/cd/installed"),
                          "/cd/installed: installed in C:\\MYGAME (" + game_key("/cd/installed") + ")"},
                     }));
    EXPECT_TRUE(std::ranges::is_sorted(games, {}, &InstalledGame::key));
    const InstalledGame* game = listed(games, game_key("/cd/installed"));
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->own_table);
    EXPECT_FALSE(game->adopted);
    EXPECT_EQ(game->installed, installed.drive_c + "/MYGAME");
}

// Removing takes the game's table with its drive C, and its menu entry;
// asked twice, or after the files went by hand, it fails at nothing.
TEST_F(GameTables, RemovingAGameOfItsOwnTable)
{
    GameTable table = game_table(data, "/cd/game");
    ASSERT_TRUE(make_game_table(table, "/cd/game"));
    fs::create_directories(table.drive_c + "/MYGAME");
    ASSERT_EQ(handover::write_install_record(table.drive_c, "C:\\MYGAME"), 0);
    write_host_file(path("game.desktop"), "[Desktop Entry]\n");
    const InstalledGame* game = nullptr;
    // The vector is a named variable because game points into it until the end of the test.
    std::vector<InstalledGame> games = installed_games(data);
    ASSERT_NE(game = listed(games, game_key("/cd/game")), nullptr);
    Removal removal = plan_removal(*game, path("game.desktop"));
    EXPECT_EQ(removal.removed, (std::vector<std::string>{table.prefix, path("game.desktop")}));
    EXPECT_TRUE(removal.kept.empty());
    EXPECT_EQ(removal_question(*game, removal).text(),
              "remove /cd/game? This removes:\n  " + table.prefix + "\n  " + path("game.desktop") +
                  "\nRemove? [y/N] ");
    ASSERT_TRUE(remove_game(removal));
    EXPECT_FALSE(fs::exists(table.prefix));
    EXPECT_FALSE(fs::exists(path("game.desktop")));
    EXPECT_TRUE(installed_games(data).empty());
    // The same plan is carried out again, and both paths in it are missing by now.
    EXPECT_TRUE(remove_game(removal)) << "what is gone already is no failure";
}

// The adopted shared drive keeps the game's files, which it shares with
// what earlier versions installed: only the game's table and its record go.
TEST_F(GameTables, RemovingTheGameOfTheSharedDrive)
{
    make_prefix(data, "GAMES/BRUMVEL", "GAME.COM");
    ASSERT_TRUE(adopt_shared_drive(data, "/demo", "GAME.COM"));
    std::vector<InstalledGame> games = installed_games(data);
    ASSERT_EQ(games.size(), 1u) << "the shared drive is the game's now, not listed of its own";
    EXPECT_TRUE(games[0].adopted);
    EXPECT_EQ(describe(games[0]).text(), "/demo: installed in C:\\GAMES\\BRUMVEL, on the shared drive C of earlier "
                                         "versions (" + game_key("/demo") + ")");
    Removal removal = plan_removal(games[0], "");
    // With an empty path for the menu entry, no entry is planned. The record goes too, since it
    // lies on the shared drive and not in the game's table.
    EXPECT_EQ(removal.removed, (std::vector<std::string>{games[0].directory, data + "/drive_c/brumvel.dir"}));
    EXPECT_EQ(removal.kept, (std::vector<std::string>{data + "/drive_c/GAMES/BRUMVEL"}));
    ASSERT_TRUE(remove_game(removal));
    EXPECT_TRUE(fs::exists(data + "/drive_c/GAMES/BRUMVEL/GAME.COM"));
    EXPECT_FALSE(fs::exists(data + "/drive_c/brumvel.dir"));
    EXPECT_TRUE(fs::is_symlink(data + "/dosdevices/c:"));
}

// On a user's prefix only the record that the command wrote goes, and only
// while it is still the one it wrote.
TEST_F(GameTables, RemovingAGameOnAUsersPrefix)
{
    std::string user = path("wine");
    make_prefix(user, "MYGAME", "GAME.EXE");
    GameTable table = game_table(data, "/cd/mine");
    // No table is made for this game: the note of the record, with the prefix and the DOS path
    // written there, is enough to have it listed.
    ASSERT_TRUE(note_record_made(table, "/cd/mine", user, "C:\\MYGAME"));
    std::vector<InstalledGame> games = installed_games(data);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(describe(games[0]).text(), "/cd/mine: installed in C:\\MYGAME, on the prefix " + user + " (" +
                                             game_key("/cd/mine") + ")");
    Removal removal = plan_removal(games[0], "");
    EXPECT_EQ(removal.removed, (std::vector<std::string>{table.prefix, user + "/drive_c/brumvel.dir"}));
    EXPECT_EQ(removal.kept, (std::vector<std::string>{user + "/drive_c/MYGAME"}));

    // Another game's installer has put its own record there since.
    fs::create_directories(user + "/drive_c/OTHER");
    ASSERT_EQ(handover::write_install_record(user + "/drive_c", "C:\\OTHER"), 0);
    // The list is a snapshot, so it has to be read again to see the new record. The note still
    // says C:\MYGAME and the record C:\OTHER, and that difference takes the record out of the
    // plan.
    games = installed_games(data);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(describe(games[0]).text(), "/cd/mine: its record on " + user + " was replaced, and now names "
                                         "C:\\OTHER, on the prefix " + user + " (" + game_key("/cd/mine") + ")");
    removal = plan_removal(games[0], "");
    EXPECT_EQ(removal.removed, (std::vector<std::string>{table.prefix}));
    ASSERT_TRUE(remove_game(removal));
    EXPECT_EQ(handover::read_install_record(user + "/drive_c"), "C:\\OTHER");
    EXPECT_TRUE(fs::exists(user + "/drive_c/MYGAME/GAME.EXE"));
}

TEST(Removal, Answers)
{
    // Case and the blanks or carriage return around the word do not matter, but the word must be
    // whole: "yess" below is refused although it starts with "yes".
    for (const char* yes : {"y", "Y", "yes", " YES \r", "Yes"}) {
        EXPECT_TRUE(is_yes(yes)) << yes;
    }
    // An empty answer counts as no, as the capital N in the question promises.
    for (const char* no : {"", "n", "no", "yess", "y e s", "oui"}) {
        EXPECT_FALSE(is_yes(no)) << no;
    }
}

// Asked on a terminal, the answer decides; without one, nobody is asked.
TEST(Removal, AskedOnlyOnATerminal)
{
    for (const std::string typed : {"y\n", "n\n", "\x04" /* the end of the input, Ctrl-D */}) {
        SCOPED_TRACE(typed);
        int terminal, user;
        ASSERT_EQ(openpty(&terminal, &user, nullptr, nullptr, nullptr), 0);
        // The answer is typed before the child starts. The terminal keeps it until the child
        // reads, so parent and child need no timing between them.
        ASSERT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        ChildResult child = run_in_child([user] {
            // The child's standard input becomes the user's side of the pseudo-terminal, so it
            // looks like a real terminal there. The answer comes back as the exit status, 0 for
            // yes.
            dup2(user, STDIN_FILENO);
            std::exit(confirmed(Message("remove it? ")) ? 0 : 1);
        });
        // Ctrl-D on an empty line gives the reader an end of input with no text, which has to
        // count as a refusal like "n".
        EXPECT_EQ(child.status, typed == "y\n" ? 0 : 1);
        EXPECT_EQ(child.err, "brumvel-play: remove it? ");
        close(user);
        close(terminal);
    }
    ChildResult piped = run_in_child([] {
        int nothing = open("/dev/null", O_RDONLY);
        // /dev/null is no terminal, so confirmed() returns true without reading or printing:
        // status 0 and an empty standard error. A removal run from a script therefore goes ahead
        // unasked.
        dup2(nothing, STDIN_FILENO);
        std::exit(confirmed(Message("remove it? ")) ? 0 : 1);
    });
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

} // namespace
