/*
 * Checks how the play command's settings files become a Settings. read_settings adds one file's
 * lines to the Settings it is given, so calling it for a second file lets that file override the
 * first; complete_settings then checks the result as a whole. Both return a Result whose failure
 * message the tests compare word for word, including the file and line it names. The last tests
 * cover single keys and the splitting of a command line into words.
 */
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "host_files.h"
#include "settings.h"

namespace {

using namespace play;
using namespace std::string_literals;

// The distribution's file alone, as it stands, and what is wrong with it.
Settings read_one(const std::string& text, std::string& error)
{
    // The second step runs only when the first succeeded, so the error handed back is that of the
    // first step to fail. A fault in a line therefore hides a missing "install" or "game".
    Settings settings;
    Result<> read = read_settings(text, "x.conf", "/", settings);
    if (read) {
        read = complete_settings(settings, Message("x.conf"));
    }
    // The error is set on success too, so a caller can use one string for several calls without
    // clearing it.
    error = read ? "" : read.failure().message.text();
    return settings;
}

// Success gives an empty string, so that comparing with "" shows the message itself when a test
// fails.
std::string error_of(const Result<>& result) { return result ? "" : result.failure().message.text(); }

TEST(PlaySettings, ReadsGoodFiles)
{
    // A file without an emulator line gets dosbox. An empty nosound is accepted, where an empty
    // install is a fault, and the second file's last line counts although no line end closes it.
    struct Case {
        std::string text;
        Settings::Emulator emulator;
        std::string install, game, nosound;
    } cases[] = {
        {"install = INSTALL.COM\ngame = GAME.COM\n", Settings::Emulator::dosbox, "INSTALL.COM", "GAME.COM", ""},
        // Comments, blank lines, DOS line ends, tabs around, and values kept
        // as they stand: "=", "#" and quotes are theirs.
        {"# the demo\r\n\r\n  emulator\t= wine\r\n\tinstall =SETUP.EXE /dir=\"C:\\A B\"  \r\n"
         "  # not a key\r\ngame= GAME.EXE #1 %PATH%\r\nnosound = -silent -q",
         Settings::Emulator::wine, "SETUP.EXE /dir=\"C:\\A B\"", "GAME.EXE #1 %PATH%", "-silent -q"},
        {"emulator = dosbox\ngame = G\ninstall = I\nnosound =\n", Settings::Emulator::dosbox, "I", "G", ""},
        // A byte order mark, as some editors write first, is no part of a key.
        {"\xEF\xBB\xBFinstall = I\ngame = G\n", Settings::Emulator::dosbox, "I", "G", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        Settings settings = read_one(c.text, error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(settings.emulator, c.emulator);
        EXPECT_EQ(settings.install.value, c.install);
        EXPECT_EQ(settings.game.value, c.game);
        EXPECT_EQ(settings.nosound.value, c.nosound);
    }
}

TEST(PlaySettings, NamesTheLineOfEveryFault)
{
    const std::string both = "install = I\ngame = G\n";
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "no \"install\" line in x.conf"},
        {"install = I\n# game = G\n", "no \"game\" line in x.conf"},
        {both + "sound = off\n", "x.conf:3: unknown key \"sound\""},
        {"Install = I\n", "x.conf:1: unknown key \"Install\""},
        {"\ninstall I\n", "x.conf:2: not a \"key = value\" line"},
        {"= I\n", "x.conf:1: no key before \"=\""},
        {both + "install = J\n", "x.conf:3: \"install\" is set again (first on line 1)"},
        {"install =\t\ngame = G\n", "x.conf:1: \"install\" has no value"},
        {"emulator = dosbox-x\n" + both, "x.conf:1: \"emulator\" is dosbox or wine, not \"dosbox-x\""},
        {"emulator =\n" + both, "x.conf:1: \"emulator\" has no value"},
        {"cdrom =\n" + both, "x.conf:1: \"cdrom\" has no value"},
        {both + "music = midi\n", "x.conf:3: \"music\" is auto or none, not \"midi\""},
        {both + "menu-entry = false\n", "x.conf:3: \"menu-entry\" is yes or no, not \"false\""},
        {both + "name =\n", "x.conf:3: \"name\" has no value"},
        {both + "dosbox.cycles = max\n", "x.conf:3: \"dosbox.cycles\" is not dosbox.SECTION.KEY"},
        {both + "dosbox.cpu.cycles.up = 10\n", "x.conf:3: \"dosbox.cpu.cycles.up\" is not dosbox.SECTION.KEY"},
        {both + "dosbox..cycles = 10\n", "x.conf:3: \"dosbox..cycles\" is not dosbox.SECTION.KEY"},
        {both + "dosbox.cpu.cycles = max\ndosbox.cpu.cycles = auto\n",
         "x.conf:4: \"dosbox.cpu.cycles\" is set again (first on line 3)"},
        {both + "[games/brumvel]\n", "x.conf:3: a section is a directory's absolute path, not \"games/brumvel\""},
        // The DOS command line fits what DOS hands a program.
        {"install = I " + std::string(126, 'x') + "\ngame = G\n",
         "x.conf:1: the command line \"I " + std::string(126, 'x') + "\" passes DOS's 126 bytes after the program's name"},
        {"install = I " + std::string(125, 'x') + "\ngame = G " + std::string(100, 'x') + "\nnosound = " +
             std::string(30, 'y') + "\n",
         "x.conf:3: the command line \"G " + std::string(100, 'x') + " " + std::string(30, 'y') +
             "\" passes DOS's 126 bytes after the program's name"},
        // A tab inside a value is a control character like any other.
        {"install = I\tX\ngame = G\n", "x.conf:1: the value of \"install\" holds a control character: \"I\\tX\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        read_one(c.text, error);
        EXPECT_EQ(error, c.error);
    }
}

// A file's bytes reach the message escaped, so that a game's own settings
// file can neither move the cursor, retitle the terminal, overwrite the
// line nor cut the message short.
TEST(PlaySettings, MessagesShowTheFilesBytesEscaped)
{
    // The texts with \0 need the s suffix: built from a plain literal, the string would end at the
    // NUL and the case would test another file. "\xC2\x9B" is split from "2J" because a hex escape
    // takes in every hex digit that follows, and the 2 is one.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"\x1b[2J\x1b[Hinstall = I\n", "x.conf:1: unknown key \"\\x1b[2J\\x1b[Hinstall\""},
        {"\x1b]0;owned\x07 = I\n", "x.conf:1: unknown key \"\\x1b]0;owned\\x07\""},
        {"ins\rtall = I\n", "x.conf:1: unknown key \"ins\\rtall\""},
        {"ins\0tall = I\n"s, "x.conf:1: unknown key \"ins\\0tall\""},
        {"\xC2\x9B" "2J = I\n", "x.conf:1: unknown key \"\\xc2\\x9b2J\""},
        {"caf\xE9 = I\n", "x.conf:1: unknown key \"caf\\xe9\""},
        {"install = I\x1b[2J\n", "x.conf:1: the value of \"install\" holds a control character: \"I\\x1b[2J\""},
        {"install = I\0X\n"s, "x.conf:1: the value of \"install\" holds a control character: \"I\\0X\""},
        {"install = I\rX\n", "x.conf:1: the value of \"install\" holds a control character: \"I\\rX\""},
        {"emulator = w\x1b]2;x\x07\n", "x.conf:1: the value of \"emulator\" holds a control character: "
                                       "\"w\\x1b]2;x\\x07\""},
        // A DOSBox setting's key is the file's own too.
        {"dosbox.a\x1b[31mX.k =\n", "x.conf:1: \"dosbox.a\\x1b[31mX.k\" has no value"},
        {"dosbox.s\x1b]0;t\x07.k = 1\ndosbox.s\x1b]0;t\x07.k = 2\n",
         "x.conf:2: \"dosbox.s\\x1b]0;t\\x07.k\" is set again (first on line 1)"},
        {"dosbox.s\x1b[H.k = 1\r2\n", "x.conf:1: the value of \"dosbox.s\\x1b[H.k\" holds a control character: \"1\\r2\""},
    };
    for (const Case& c : cases) {
        // The trace shows the expected message and not the text, whose raw control bytes would
        // otherwise reach the terminal of whoever runs the test.
        SCOPED_TRACE(c.error);
        std::string error;
        read_one(c.text, error);
        EXPECT_EQ(error, c.error);
    }
}

class PlaySettingsFiles : public InTempDirectory {};

// The distribution's file, then the user's, key by key; a section of the
// user's applies to its directory only, over the lines before any section.
TEST_F(PlaySettingsFiles, LaterFilesAndMatchingSectionsWin)
{
    // The user's section names the link, with a slash at its end and blanks inside the brackets,
    // while the game is played from the real directory. They match only if links are resolved and
    // such differences ignored.
    std::filesystem::create_directories(path("cd"));
    std::filesystem::create_directories(path("other"));
    std::filesystem::create_directory_symlink(path("cd"), path("cd link"));
    const std::string distribution_file = "install = INSTALL.COM\ngame = GAME.COM\nnosound = ns\n"
                                          "dosbox.cpu.cycles = fixed 2000\ndosbox.dosbox.memsize = 8\n";
    const std::string user_file = "dosbox.CPU.Cycles = max\n"
                                  "cdrom = yes\n"
                                  "[" + path("other") + "]\n"
                                  "game = OTHER.EXE\n"
                                  "[ " + path("cd link") + "/ ]\n"
                                  "game = PLAY.BAT\n"
                                  "nosound =\n"
                                  "dosbox.cpu.cycles = fixed 9000\n"
                                  "emulator = dosbox\n";
    // The order of the calls is the order of precedence: the distribution's file, then the user's
    // into the same Settings. complete_settings comes last, since a key missing from one file may
    // stand in the other.
    Settings settings;
    ASSERT_EQ(error_of(read_settings(distribution_file, "cd/brumvel-play.conf", path("cd"), settings)), "");
    ASSERT_EQ(error_of(read_settings(user_file, "user.conf", path("cd"), settings)), "");
    ASSERT_EQ(error_of(complete_settings(settings, Message("both"))), "");
    EXPECT_EQ(settings.install.value, "INSTALL.COM");
    EXPECT_EQ(settings.install.where, "cd/brumvel-play.conf:1");
    EXPECT_EQ(settings.game.value, "PLAY.BAT");
    EXPECT_EQ(settings.game.where, "user.conf:6");
    // The section's empty nosound replaces the distribution's "ns"; were it taken as unset, this
    // would be "PLAY.BAT ns".
    EXPECT_EQ(with_nosound(settings), "PLAY.BAT");
    EXPECT_EQ(settings.cdrom, Settings::Cdrom::yes);
    // The cycles were set three times, to "fixed 2000", "max" and "fixed 9000", yet make one
    // entry. It keeps its first place, its names are in lower case, and its value and line are the
    // last ones.
    ASSERT_EQ(settings.dosbox.size(), 2u);
    EXPECT_EQ(settings.dosbox[0].section, "cpu");
    EXPECT_EQ(settings.dosbox[0].key, "cycles");
    EXPECT_EQ(settings.dosbox[0].value, "fixed 9000");
    EXPECT_EQ(settings.dosbox[0].where, "user.conf:8");
    EXPECT_EQ(settings.dosbox[1].key, "memsize");

    // Played from elsewhere, only the lines before any section apply.
    Settings elsewhere;
    // This directory was never created, which must not make reading fail; it simply matches
    // neither section. The cycles are then those of the user's first line.
    ASSERT_EQ(error_of(read_settings(distribution_file, "x.conf", path("nowhere"), elsewhere)), "");
    ASSERT_EQ(error_of(read_settings(user_file, "user.conf", path("nowhere"), elsewhere)), "");
    EXPECT_EQ(elsewhere.game.value, "GAME.COM");
    EXPECT_EQ(elsewhere.dosbox[0].value, "max");
}

TEST(PlaySettings, TheCdromDrive)
{
    // Any value but yes and no is taken as an image's path. The path is kept as written: no image
    // exists here, and a relative name is not made absolute.
    struct Case {
        std::string value;
        Settings::Cdrom cdrom;
    } cases[] = {
        {"yes", Settings::Cdrom::yes},
        {"no", Settings::Cdrom::no},
        {"BRUMVEL.ISO", Settings::Cdrom::image},
        {"/home/me/cds/brumvel disc.iso", Settings::Cdrom::image},
    };
    for (const Case& c : cases) {
        std::string error;
        Settings settings = read_one("install = I\ngame = G\ncdrom = " + c.value + "\n", error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(settings.cdrom, c.cdrom);
        // The value is kept for yes and no as well, so a non-empty image.value does not mean that
        // there is an image; cdrom has to be asked first.
        EXPECT_EQ(settings.image.value, c.value);
    }
    std::string error;
    // Without a cdrom line the setting is neither yes nor no but a state of its own.
    EXPECT_EQ(read_one("install = I\ngame = G\n", error).cdrom, Settings::Cdrom::detected);
}

TEST(PlaySettings, MusicNameAndMenuEntry)
{
    std::string error;
    Settings unset = read_one("install = I\ngame = G\n", error);
    EXPECT_EQ(unset.music, Settings::Music::automatic);
    // An empty where tells that the key was never set. The value has no such case of its own to
    // report, as an empty name is refused.
    EXPECT_EQ(unset.name.where, "");
    EXPECT_TRUE(unset.menu_entry);
    // The name keeps its colon and inner blanks and loses the two blanks at its end.
    Settings set = read_one("install = I\ngame = G\nmusic = none\nname = Brumvel: The Game  \nmenu-entry = no\n", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(set.music, Settings::Music::none);
    EXPECT_EQ(set.name.value, "Brumvel: The Game");
    EXPECT_FALSE(set.menu_entry);
    // The default written out gives the same as no line at all.
    EXPECT_EQ(read_one("install = I\ngame = G\nmusic = auto\nmenu-entry = yes\n", error).music,
              Settings::Music::automatic);
    EXPECT_EQ(error, "");
}

TEST(PlaySettings, CommandWordsForWine)
{
    // Blanks and tabs part the words except inside quotes, and the quotes themselves are dropped.
    // A quoted piece joins what touches it, so a"b c"d is the one word "ab cd"; "" makes an empty
    // word; and a quote never closed runs to the end of the line. Backslashes stay as they are.
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"GAME.EXE", {"GAME.EXE"}},
        {"  SETUP.EXE \t /S  ", {"SETUP.EXE", "/S"}},
        {"SETUP.EXE \"C:\\My Games\" /S", {"SETUP.EXE", "C:\\My Games", "/S"}},
        {"a\"b c\"d \"\"", {"ab cd", ""}},
        {"a \"b  c", {"a", "b  c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(command_words(c.line), c.words);
    }
}

} // namespace
