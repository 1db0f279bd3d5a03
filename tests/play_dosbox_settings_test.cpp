/*
 * Tests how the user's DOSBox configuration is read and which layer decides a setting.
 * configuration_entries turns text into entries in the file's order, leaving out what DOSBox would
 * not take when it is given the known keys, and read_user_dosbox_file gives such entries for a
 * file on disk. DosboxLayers puts DOSBox's defaults, the user's entries and the game's settings
 * together; in_effect and left_to_us answer from those layers.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_settings.h"
#include "host_files.h"

namespace {

using namespace play;
using SetBy = InEffect::SetBy;
using namespace std::string_literals;

// Built at the first call and kept to the program's end, so the reference stays valid for all
// tests. The cases rest on its contents: output is known in [sdl] alone and irq in [sblaster]
// alone, so either one under [render] must set nothing.
const DosboxKeys& keys()
{
    static const DosboxKeys known = keys_of_configuration("dosbox-0.74-3.conf", "[sdl]\n"
                                                                                 "output=surface\n"
                                                                                 "[render]\n"
                                                                                 "aspect=false\n"
                                                                                 "scaler=normal2x\n"
                                                                                 "[sblaster]\n"
                                                                                 "sbtype=sb16\n"
                                                                                 "irq=7\n"
                                                                                 "[midi]\n"
                                                                                 "midiconfig=\n"
                                                                                 "[autoexec]\n");
    return known;
}

// The user's file as DOSBox 0.74 reads it (misc/setup.cpp): each case a
// file and the settings DOSBox takes from it.
TEST(PlayDosboxSettings, TheUsersFileReadAsDosboxReadsIt)
{
    struct Case {
        const char* what;
        // A std::string, because the last case holds NUL bytes: the s suffix on its literal keeps
        // the full length, where a plain literal would end at the first NUL.
        std::string text;
        std::vector<DosboxEntry> entries;
    } cases[] = {
        {"sections and keys in any case, blanks trimmed, CR LF",
         "[SDL]\r\n  Output = OpenGL \r\n[Render]\r\n\taspect=true\f\r\n",
         {{"sdl", "output", "OpenGL"}, {"render", "aspect", "true"}}},
        {"comments, blank lines, lines without '=' or before any section",
         "aspect=true\n# [render]\n[render]\n% aspect=true\n\n   \nscaler\n#aspect=true\n",
         {}},
        {"an unknown section leaves its lines in the one before",
         "[render]\n[nosuch]\naspect=true\n[sdl\noutput=opengl\n", {{"render", "aspect", "true"}}},
        {"a header's name ends at ']', blanks inside count", "[render] any words\naspect=true\n[ sdl ]\nscaler=hq2x\n",
         {{"render", "aspect", "true"}, {"render", "scaler", "hq2x"}}},
        {"keys the section lacks set nothing", "[render]\noutput=opengl\nirq=5\n[sblaster]\nirq=5\n",
         {{"sblaster", "irq", "5"}}},
        {"[autoexec] holds command lines", "[autoexec]\naspect=true\nmount c /x\n[render]\naspect=true\n",
         {{"render", "aspect", "true"}}},
        {"a key set twice, both in order; '=' in a value; an empty value",
         "[render]\naspect=true\naspect=false\n[midi]\nmidiconfig=a=b\n[sblaster]\nsbtype=\n",
         {{"render", "aspect", "true"}, {"render", "aspect", "false"}, {"midi", "midiconfig", "a=b"},
          {"sblaster", "sbtype", ""}}},
        {"a last line without its line end", "[render]\naspect=true", {{"render", "aspect", "true"}}},
        {"names end at a NUL, as C strings do", "[render\0x]\naspect\0y=true\n"s,
         {{"render", "aspect", "true"}}},
    };
    for (const Case& c : cases) {
        // In the third case [nosuch] is not known, so aspect=true still belongs to [render]. The
        // header "[sdl" lacks its ']' and changes nothing either, so output=opengl falls to
        // [render] too, which has no such key, and is dropped. In the fourth, "[ sdl ]" with its
        // blanks is no known name, so scaler stays in [render].
        EXPECT_EQ(configuration_entries(c.text, &keys()), c.entries) << c.what;
    }
    // Without the keys, everything in the text is taken.
    EXPECT_EQ(configuration_entries("[nosuch]\nkey = value\n[autoexec]\nx=y\n"),
              (std::vector<DosboxEntry>{{"nosuch", "key", "value"}}));
}

// The value and who set it are judged apart. A user's line that only repeats DOSBox's default
// counts as DOSBox's, while a game's setting counts as the game's even when it equals the default.
TEST(PlayDosboxSettings, InEffectAndWhoSetIt)
{
    struct Case {
        const char* what;
        std::vector<DosboxEntry> user;
        std::vector<DosboxSetting> game;
        // What is expected for render.aspect, whose default is false. Each row must hold a value,
        // since the loop dereferences it.
        std::optional<InEffect> aspect;
    } cases[] = {
        {"no one", {}, {}, InEffect{"false", SetBy::dosbox}},
        {"the user's file at DOSBox's default, in another case", {{"render", "aspect", "FALSE"}}, {},
         InEffect{"false", SetBy::dosbox}},
        {"the user's", {{"render", "aspect", "true"}}, {}, InEffect{"true", SetBy::user}},
        {"the user's last line wins", {{"render", "aspect", "true"}, {"render", "aspect", "false"}}, {},
         InEffect{"false", SetBy::dosbox}},
        {"the game's over the user's", {{"render", "aspect", "true"}}, {{"render", "aspect", "false", "g.conf:1"}},
         InEffect{"false", SetBy::game}},
        {"the game's, even at the default", {}, {{"render", "aspect", "false", "g.conf:1"}},
         InEffect{"false", SetBy::game}},
        {"other keys are no matter", {{"render", "scaler", "hq2x"}}, {{"sdl", "output", "opengl", "g.conf:1"}},
         InEffect{"false", SetBy::dosbox}},
    };
    for (const Case& c : cases) {
        DosboxLayers layers{keys(), c.user, c.game};
        // Asked in other letter cases than the layers hold, as section and key names are matched
        // without regard to case.
        EXPECT_EQ(in_effect(layers, "Render", "ASPECT"), c.aspect) << c.what;
        // Only a setting that still stands at DOSBox's default is left to us: the user's FALSE
        // leaves it so, the game's false does not.
        EXPECT_EQ(left_to_us(layers, "render", "aspect"), c.aspect->set_by == SetBy::dosbox) << c.what;
    }
    std::vector<DosboxEntry> user{{"render", "nosuch", "1"}};
    std::vector<DosboxSetting> game;
    DosboxLayers layers{keys(), user, game};
    // A key that DOSBox lacks has no value in effect, though the user's entries name it, and it is
    // not left to us either. That differs from a known key with an empty default, which has the
    // value "".
    EXPECT_EQ(in_effect(layers, "render", "nosuch"), std::nullopt);
    EXPECT_FALSE(left_to_us(layers, "render", "nosuch"));
    EXPECT_EQ(in_effect(layers, "midi", "midiconfig"), (InEffect{"", SetBy::dosbox}));
}

class PlayUsersDosboxFile : public InTempDirectory {};

TEST_F(PlayUsersDosboxFile, ReadOrNoneOrAFailure)
{
    // An empty path stands for no file at all, which is a success without entries and not a
    // failure.
    Result<std::vector<DosboxEntry>> none = read_user_dosbox_file("", keys());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    write_host_file(path("dosbox.conf"), "[sblaster]\nirq=5\n");
    Result<std::vector<DosboxEntry>> read = read_user_dosbox_file(path("dosbox.conf"), keys());
    ASSERT_TRUE(read) << read.failure().message.text();
    EXPECT_EQ(*read, (std::vector<DosboxEntry>{{"sblaster", "irq", "5"}}));

    // A directory exists but cannot be read as a file, and that holds for root as well, whom
    // permission bits would not stop.
    std::filesystem::create_directory(path("a directory"));
    Result<std::vector<DosboxEntry>> failed = read_user_dosbox_file(path("a directory"), keys());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().status, FAILED);
    EXPECT_TRUE(failed.failure().message.text().starts_with("the user's DOSBox configuration: "))
        << failed.failure().message.text();
    // The path must be somewhere in the message, so that the user can tell which file could not be
    // read.
    EXPECT_NE(failed.failure().message.text().find(path("a directory")), std::string::npos)
        << failed.failure().message.text();
}

} // namespace
