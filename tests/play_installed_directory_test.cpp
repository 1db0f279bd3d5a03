// Where an installer that left no record installed the game: drive C's
// snapshots before and after it, as small trees written as paths ("A/" a
// directory, "A/B.EXE" a file, the directories on the way made).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "drive_table.h"
#include "install_record.h"
#include "installed_directory.h"
#include "scratch_directory.h"

namespace {

using namespace play;
using Names = std::vector<std::string>;

// Builds a snapshot from path strings alone, so a test needs no real directories.
// "MYGAME/GAME.EXE" puts MYGAME in the root's directories and GAME.EXE in MYGAME's files. Passing
// false for whole makes a snapshot that counts as cut short.
DriveSnapshot tree(const std::vector<std::string>& paths, bool whole = true)
{
    // The root, under the empty path, is there from the start. It ends the recursion below and
    // keeps the root from being listed as a directory inside itself.
    std::map<std::string, DirectoryListing> listings{{"", {}}};
    // The listing of a directory, made with those on the way to it.
    auto directory = [&](const std::string& path, auto& self) -> DirectoryListing& {
        // The references handed out stay good while parents are added during the recursion,
        // because inserting into a std::map moves no element.
        auto [at, made] = listings.try_emplace(path, DirectoryListing{path, {}, {}});
        if (made) {
            std::size_t slash = path.rfind('/');
            // A new directory is entered in its parent just once, when it is made, however many
            // paths lead through it. The lambda gets itself as an argument because it cannot name
            // itself, and its return type is spelled out because the recursive call needs it
            // before any return is seen.
            self(slash == std::string::npos ? "" : path.substr(0, slash), self)
                .directories.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
        }
        return at->second;
    };
    for (const std::string& path : paths) {
        // The final slash is all that tells a directory from a file: "MYGAME/GAME.EXE/" makes a
        // directory called GAME.EXE, which one case below relies on.
        if (path.ends_with('/')) {
            directory(path.substr(0, path.size() - 1), directory);
            continue;
        }
        std::size_t slash = path.rfind('/');
        directory(slash == std::string::npos ? "" : path.substr(0, slash), directory)
            .files.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
    }
    std::vector<DirectoryListing> all;
    // The map yields the listings sorted by path, so the root comes first and a parent comes
    // before what lies in it, whatever order the paths were given in.
    for (auto& [path, listing] : listings) {
        all.push_back(listing);
    }
    return DriveSnapshot(all, whole);
}

// Each case compares two trees for one command line. What is told is the directory from which the
// command's path starts, not the one holding the file: for "bin\game.exe x" and
// MYGAME/BIN/GAME.EXE it is MYGAME.
TEST(InstalledDirectory, TheShallowestDirectoryWhereTheProgramAppeared)
{
    using Why = Untold::Why;
    struct Case {
        const char* what;
        std::vector<std::string> before, after;
        std::string game;
        // Installed holds the names on the way down from the root of drive C, so an empty list is
        // the root itself. Untold lists the shallowest matches for several, and for not_found the
        // topmost new directories: A/B/ and MYGAME/SAVE/ beside an old MYGAME give A and
        // MYGAME\SAVE, but not A\B. For no_program the list is empty, even where a directory is
        // new.
        std::variant<Installed, Untold> told;
    } cases[] = {
        {"a new directory at the top", {"WINDOWS/WIN.COM"}, {"WINDOWS/WIN.COM", "MYGAME/GAME.EXE"}, "GAME.EXE",
         Installed{{"MYGAME"}}},
        {"a new directory under one that was there", {"GAMES/OLD/OLD.EXE"},
         {"GAMES/OLD/OLD.EXE", "GAMES/NEW/GAME.EXE"}, "GAME.EXE /nosound", Installed{{"GAMES", "NEW"}}},
        {"under a new directory that does not hold it", {}, {"GAMES/NEW/GAME.EXE", "GAMES/README.TXT"}, "GAME.EXE",
         Installed{{"GAMES", "NEW"}}},
        {"a copy deeper down", {}, {"MYGAME/GAME.EXE", "MYGAME/BACKUP/GAME.EXE"}, "GAME.EXE", Installed{{"MYGAME"}}},
        {"in any case, the extension as DOS adds it", {}, {"MyGame/game.bat"}, "GAME", Installed{{"MyGame"}}},
        {"the program in a directory of its own", {}, {"MYGAME/BIN/GAME.EXE", "MYGAME/DATA/"}, "bin\\game.exe x",
         Installed{{"MYGAME"}}},
        {"a directory that was there, with the program new in it", {"GAMES/"}, {"GAMES/GAME.EXE"}, "GAME.EXE",
         Installed{{"GAMES"}}},
        {"the root", {"AUTOEXEC.BAT"}, {"AUTOEXEC.BAT", "GAME.COM"}, "@game", Installed{{}}},
        {"two at the same depth", {"GAMES/"}, {"ONE/GAME.EXE", "TWO/GAME.EXE", "GAMES/X/GAME.EXE"}, "GAME.EXE",
         Untold{Why::several, {{"ONE"}, {"TWO"}}}},
        {"another program", {}, {"MYGAME/SETUP.EXE", "MYGAME/GAME.COM"}, "GAME.EXE",
         Untold{Why::not_found, {{"MYGAME"}}}},
        {"no 8.3 name", {}, {"MYGAME/GAMEPROGRAM.EXE"}, "GAMEPROGRAM.EXE", Untold{Why::not_found, {{"MYGAME"}}}},
        {"a twin in another case hides it", {}, {"MYGAME/GAME.EXE", "MYGAME/game.exe"}, "GAME.EXE",
         Untold{Why::not_found, {{"MYGAME"}}}},
        {"a directory by the program's name", {}, {"MYGAME/GAME.EXE/"}, "GAME.EXE",
         Untold{Why::not_found, {{"MYGAME"}}}},
        {"installed again where it was", {"MYGAME/GAME.EXE"}, {"MYGAME/GAME.EXE", "MYGAME/SAVE/", "A/B/"}, "GAME.EXE",
         Untold{Why::not_found, {{"A"}, {"MYGAME", "SAVE"}}}},
        {"nothing new", {"WINDOWS/"}, {"WINDOWS/"}, "GAME.EXE", Untold{Why::not_found, {}}},
        {"a program on a drive of its own", {}, {"MYGAME/GAME.EXE"}, "C:\\MYGAME\\GAME.EXE",
         Untold{Why::no_program, {}}},
        {"a program from the root", {}, {"MYGAME/GAME.EXE"}, "\\MYGAME\\GAME.EXE", Untold{Why::no_program, {}}},
        {"a program above", {}, {"GAME.EXE"}, "..\\GAME.EXE", Untold{Why::no_program, {}}},
        {"no command line", {}, {"MYGAME/GAME.EXE"}, " ", Untold{Why::no_program, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole variants checks the reason and the listed directories too, not just
        // whether something was told.
        EXPECT_EQ(compare_drive_c(tree(c.before), tree(c.after), c.game), c.told);
    }
}

// One incomplete side is enough to give up: a name absent from a cut snapshot may still have been
// on the drive, so neither "new" nor "not there" could be concluded from it.
TEST(InstalledDirectory, ASnapshotCutShortComparesNothing)
{
    Untold too_large{Untold::Why::too_large, {}};
    // The extra parentheses around the expected value are needed, as the macro would otherwise
    // split its arguments at the comma between the template arguments.
    EXPECT_EQ(compare_drive_c(tree({}, false), tree({"MYGAME/GAME.EXE"}), "GAME.EXE"),
              (std::variant<Installed, Untold>(too_large)));
    EXPECT_EQ(compare_drive_c(tree({}), tree({"MYGAME/GAME.EXE"}, false), "GAME.EXE"),
              (std::variant<Installed, Untold>(too_large)));
}

// The program's name ends at a blank, a switch's slash, a redirection or a pipe; blanks and an @
// before it are dropped, and its case is kept as typed. A drive letter, a leading, doubled or
// final backslash, or a "." on the way gives no program, since the path must lead down from the
// game's own directory.
TEST(InstalledDirectory, TheProgramOfACommandLine)
{
    struct Case {
        std::string command;
        std::optional<Names> path;
    } cases[] = {
        {"GAME.EXE", Names{"GAME.EXE"}},
        {"  game.exe /nosound", Names{"game.exe"}},
        {"GAME/S", Names{"GAME"}},
        {"GAME>NUL", Names{"GAME"}},
        {"GAME|MORE", Names{"GAME"}},
        {"\tBIN\\GAME.EXE -x", Names{"BIN", "GAME.EXE"}},
        {"@GAME", Names{"GAME"}},
        {"", std::nullopt},
        {"C:GAME.EXE", std::nullopt},
        {"\\GAME.EXE", std::nullopt},
        {"BIN\\\\GAME.EXE", std::nullopt},
        {"BIN\\", std::nullopt},
        {".\\GAME.EXE", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::optional<GameProgram> program = game_program(c.command);
        // The path alone is compared; a command line without a program has to match an absent
        // path, not an empty one.
        EXPECT_EQ(program ? std::optional(program->path) : std::nullopt, c.path);
    }
}

// installs-to wins, whatever the comparison would tell; a value that is no
// directory the record can hold is refused with the line that set it.
TEST(InstalledDirectory, InstallsToWinsOverTheGuess)
{
    // These two trees alone would tell C:\MYGAME. No expected value below is that directory, so a
    // result taken from the comparison, even as a fallback for a refused value, fails the test.
    DriveSnapshot before = tree({}), after = tree({"MYGAME/GAME.EXE"});
    // An accepted value is normalized: "c:/games/mine/" gets a capital drive letter, backslashes
    // and no final separator, while the names keep their case. The last value is one byte too
    // long: 3 for "C:\" and 64 letters make 67, and the limit is 66.
    struct Case {
        std::string value;
        std::string directory;  // "" when refused
    } cases[] = {
        {"C:\\GAMES\\MINE", "C:\\GAMES\\MINE"},
        {"c:/games/mine/", "C:\\games\\mine"},
        {"D:\\", "D:\\"},
        {"C:\\", "C:\\"},
        {"C:GAMES", ""},
        {"GAMES", ""},
        {"C:\\GAMES\\..\\MINE", ""},
        {"C:\\" + std::string(64, 'A'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Result<std::string> directory = directory_to_record({c.value, "x.conf:3"}, before, after, "GAME.EXE");
        if (c.directory.empty()) {
            ASSERT_FALSE(directory);
            EXPECT_EQ(directory.failure().message.text(),
                      "x.conf:3: installs-to = " + c.value +
                          " is no directory that the install record can hold: a drive letter, a colon, a "
                          "backslash and the names on the way, in at most 66 bytes, such as C:\\GAMES\\MYGAME");
        } else {
            ASSERT_TRUE(directory) << directory.failure().message.text();
            EXPECT_EQ(*directory, c.directory);
        }
    }
}

// With no installs-to set, the comparison decides: what it tells becomes a DOS path, and each
// reason for telling nothing has its own wording between the same beginning and the same advice.
TEST(InstalledDirectory, TheGuessOrWhatWasFound)
{
    const std::string untold =
        "the installer left no install record, and where it installed the game cannot be told: ";
    const std::string how = "; name the game's directory with a line \"installs-to = C:\\DIR\" in the game's settings";
    // Ten directories, A to J, exceed the eight that a message names: it lists A to H and counts
    // the other two as "2 more".
    std::vector<std::string> many;
    for (char c = 'A'; c <= 'J'; ++c) {
        many.push_back(std::string(1, c) + "/");
    }
    struct Case {
        const char* what;
        std::vector<std::string> after;
        std::string game;
        std::string directory;  // or the message
    } cases[] = {
        {"told", {"GAMES/NEW/GAME.EXE"}, "GAME.EXE", "C:\\GAMES\\NEW"},
        {"the root", {"GAME.EXE"}, "GAME.EXE", "C:\\"},
        {"none made", {}, "GAME.EXE",
         untold + "no directory on drive C holds the game's program GAME.EXE that did not before, and the "
                  "installer made none" + how},
        {"others made", {"MYGAME/SETUP.EXE", "SAVES/"}, "GAME.EXE",
         untold + "no directory on drive C holds the game's program GAME.EXE that did not before; the installer "
                  "made C:\\MYGAME, C:\\SAVES" + how},
        {"many made", many, "GAME",
         untold + "no directory on drive C holds the game's program GAME that did not before; the installer made "
                  "C:\\A, C:\\B, C:\\C, C:\\D, C:\\E, C:\\F, C:\\G, C:\\H and 2 more" + how},
        {"several", {"ONE/GAME.EXE", "TWO/GAME.EXE"}, "GAME.EXE",
         untold + "the game's program GAME.EXE is in C:\\ONE, C:\\TWO" + how},
        {"no program", {"MYGAME/GAME.EXE"}, "\\MYGAME\\GAME.EXE",
         untold + "the game's command line \\MYGAME\\GAME.EXE names no program in its directory" + how},
        {"names from outside are escaped", {"MY\x1b[2J/GAME.EXE", "B\x1b/GAME.EXE"}, "GAME.EXE",
         untold + "the game's program GAME.EXE is in C:\\B\\x1b, C:\\MY\\x1b[2J" + how},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result<std::string> directory = directory_to_record({}, tree({}), tree(c.after), c.game);
        // Success and failure share one expected string, so a message where a path was due, or the
        // reverse, shows up as a plain difference.
        EXPECT_EQ(directory ? *directory : directory.failure().message.text(), c.directory);
    }
    // Both trees are empty here, yet the message speaks of too many names: the cut snapshot is
    // reported before any result of the comparison.
    Result<std::string> cut = directory_to_record({}, tree({}, false), tree({}), "GAME.EXE");
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.failure().message.text(), untold + "drive C holds more names than are compared" + how);
}

// The record is written only for a directory that the launcher enters.
TEST(InstalledDirectory, TheRecordIsWrittenForADirectoryThatIsThere)
{
    // A small prefix with drive C reached as the drive table has it, through the link
    // dosdevices/c:, whose target is relative to dosdevices.
    ScratchDirectory prefix("record");
    std::filesystem::create_directories(prefix.path("drive_c/MYGAME"));
    std::filesystem::create_directories(prefix.path("dosdevices"));
    std::filesystem::create_directory_symlink("../drive_c", prefix.path("dosdevices/c:"));
    std::vector<handover::Drive> drives = handover::drive_table_drives(prefix.path());

    Result<> missing = record_installation(drives, "C:\\OTHER", {"C:\\OTHER", "x.conf:2"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().message.text(),
              "cannot record the installation in C:\\OTHER: the launcher cannot enter it (installs-to, x.conf:2)");
    // The refused attempt must leave no record behind. This has to be checked before the next
    // step, which writes one to the same drive.
    EXPECT_EQ(handover::read_install_record(prefix.path("drive_c")), std::nullopt);

    // The directory on disk is MYGAME: it is found in any case, and the record keeps the spelling
    // it was given.
    Result<> recorded = record_installation(drives, "C:\\mygame", {});
    ASSERT_TRUE(recorded) << recorded.failure().message.text();
    EXPECT_EQ(handover::read_install_record(prefix.path("drive_c")), "C:\\mygame");

    Result<> no_drive_c = record_installation({}, "C:\\MYGAME", {});
    ASSERT_FALSE(no_drive_c);
    EXPECT_EQ(no_drive_c.failure().message.text(), "there is no drive C for the install record of C:\\MYGAME");
}

} // namespace
