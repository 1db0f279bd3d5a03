#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "host_files.h"
#include "settings.h"

namespace {

using namespace play;
using namespace std::string_literals;

TEST(PlaySettings, ReadsGoodFiles)
{
    struct Case {
        std::string text;
        Settings::Emulator emulator;
        std::string install, game, nosound;
    } cases[] = {
        {"install = INSTALL.COM\ngame = GAME.COM\n", Settings::Emulator::dosbox, "INSTALL.COM", "GAME.COM", ""},
        // Comments, blank lines, DOS line ends, tabs, and values kept as
        // they stand: "=", "#" and quotes are theirs.
        {"# the demo\r\n\r\n  emulator\t= wine\r\n\tinstall =SETUP.EXE /dir=\"C:\\A B\"  \r\n"
         "  # not a key\r\ngame= GAME.EXE #1 %PATH%\r\nnosound = -silent -q",
         Settings::Emulator::wine, "SETUP.EXE /dir=\"C:\\A B\"", "GAME.EXE #1 %PATH%", "-silent -q"},
        {"emulator = dosbox\ngame = G\ninstall = I\nnosound =\n", Settings::Emulator::dosbox, "I", "G", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings settings;
        std::string error;
        ASSERT_TRUE(parse_settings(c.text, "x.conf", settings, error)) << error;
        EXPECT_EQ(settings.emulator, c.emulator);
        EXPECT_EQ(settings.install, c.install);
        EXPECT_EQ(settings.game, c.game);
        EXPECT_EQ(settings.nosound, c.nosound);
    }
}

TEST(PlaySettings, NamesTheLineOfEveryFault)
{
    const std::string both = "install = I\ngame = G\n";
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "x.conf: no \"install\" line"},
        {"install = I\n# game = G\n", "x.conf: no \"game\" line"},
        {both + "sound = off\n", "x.conf:3: unknown key \"sound\""},
        {"Install = I\n", "x.conf:1: unknown key \"Install\""},
        {"\ninstall I\n", "x.conf:2: not a \"key = value\" line"},
        {"= I\n", "x.conf:1: no key before \"=\""},
        {both + "install = J\n", "x.conf:3: \"install\" is set again (first on line 1)"},
        {"install =\t\n", "x.conf:1: \"install\" has no value"},
        {"emulator = dosbox-x\n" + both, "x.conf:1: \"emulator\" is dosbox or wine, not \"dosbox-x\""},
        {"emulator =\n" + both, "x.conf:1: \"emulator\" has no value"},
        // Nothing that a terminal or DOSBox's batch file would act on.
        {"install = I\x1b[2J\n", "x.conf:1: the value of \"install\" holds a control character"},
        {"install = I\0X\n"s, "x.conf:1: the value of \"install\" holds a control character"},
        {"install = I\rX\n", "x.conf:1: the value of \"install\" holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings settings;
        std::string error;
        EXPECT_FALSE(parse_settings(c.text, "x.conf", settings, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(PlaySettings, CommandWordsForWine)
{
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

class PlayRegularFile : public InTempDirectory {};

TEST_F(PlayRegularFile, ReadsOnlyWholeRegularFilesWithoutWaiting)
{
    write_host_file(path("small"), "12345");
    write_host_file(path("large"), std::string(6, 'x'));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);  // no writer: an open that waited would never return
    struct Case {
        std::string name;
        bool read;
        std::string text_or_error;
    } cases[] = {
        {"small", true, "12345"},
        {"large", false, path("large") + " is larger than 5 bytes"},
        {"fifo", false, path("fifo") + " is not a regular file"},
        {"", false, path("") + " is not a regular file"},
        {"none", false, "cannot read " + path("none") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text, error;
        EXPECT_EQ(read_regular_file(path(c.name), 5, text, error), c.read);
        EXPECT_EQ(c.read ? text : error, c.text_or_error);
    }
}

} // namespace
