/*
 * Checks how the player's keyboard layout is found and turned into a DOSBox setting. A layout
 * comes from the X server's property or, when that names none, from the system's settings file; it
 * is then mapped to a DOS layout name and set only where the user's and the game's DOSBox settings
 * leave the choice open. One table of layouts serves two tests, the mapping itself and a run of
 * the real DOSBox with each name the table expects. That last test is skipped where DOSBox is not
 * installed.
 */
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "child_output.h"
#include "host_files.h"
#include "keyboard_layout.h"
#include "process.h"

namespace {

using namespace play;
using namespace std::string_literals;

// An empty dos means that the layout has no DOSBox counterpart to be set.
struct Case {
    XkbLayout xkb;
    std::string dos;
};

// A new row is also tried in the real DOSBox by the last test if its DOS name is not empty. The
// variant can change the result: "ch" gives sg but "ch" with "fr" gives sf, and "ca" gives cf but
// "ca" with "eng" gives nothing.
const Case LAYOUTS[] = {
    {{"de", ""}, "gr"},         {{"de", "nodeadkeys"}, "gr"}, {{"fr", ""}, "fr"},      {{"fr", "oss"}, "fr"},
    {{"gb", ""}, "uk"},         {{"es", ""}, "sp"},           {{"it", ""}, "it"},      {{"be", ""}, "be"},
    {{"br", ""}, "br"},         {{"ca", ""}, "cf"},           {{"ca", "eng"}, ""},     {{"ch", ""}, "sg"},
    {{"ch", "fr"}, "sf"},       {{"cz", ""}, "cz"},           {{"dk", ""}, "dk"},      {{"fi", ""}, "su"},
    {{"se", ""}, "sv"},         {{"hu", ""}, "hu"},           {{"latam", ""}, "la"},   {{"nl", ""}, "nl"},
    {{"no", ""}, "no"},         {{"pl", ""}, "pl"},           {{"pt", ""}, "po"},      {{"sk", ""}, "sk"},
    {{"hr", ""}, "hr"},         {{"si", ""}, "si"},           {{"ba", ""}, "ba"},      {{"is", ""}, "is"},
    {{"tr", ""}, "tr"},         {{"tr", "f"}, "tr440"},       {{"us", "dvorak"}, "dv"}, {{"us", ""}, ""},
    {{"us", "intl"}, ""},       {{"gr", ""}, ""} /* Greek */, {{"ru", ""}, ""},        {{"jp", ""}, ""},
    {{"lt", ""}, ""},           {{"", ""}, ""},               {{"xx", ""}, ""},
};

TEST(PlayKeyboardLayout, XkbLayoutsToDosboxs)
{
    for (const Case& c : LAYOUTS) {
        EXPECT_EQ(dos_keyboard_layout(c.xkb), c.dos) << c.xkb.layout << "(" << c.xkb.variant << ")";
    }
}

// The property is a run of fields, each ended by a zero byte: rules, model, layout, variant,
// options. The s suffix is essential, as a plain literal would end at the first zero, after
// "evdev". Of a comma-separated list the first entry counts, in lower case: "DE,us" with ",dvorak"
// is de without a variant. Missing fields give empty names.
TEST(PlayKeyboardLayout, TheXServersAndTheSystemsSettings)
{
    EXPECT_EQ(layout_of_rules_names("evdev\0pc105\0de\0nodeadkeys\0\0"s), (XkbLayout{"de", "nodeadkeys"}));
    EXPECT_EQ(layout_of_rules_names("evdev\0pc105\0DE,us\0,dvorak\0grp:alt_shift_toggle\0"s), (XkbLayout{"de", ""}));
    EXPECT_EQ(layout_of_rules_names("evdev\0pc105"s), (XkbLayout{"", ""}));
    EXPECT_EQ(layout_of_rules_names(""), (XkbLayout{"", ""}));

    // The settings are read much as a shell would read them: quotes are removed and adjoining
    // pieces joined, so "d"e"s" is des, and the later of two assignments wins. A line that is
    // commented out, has blanks around the equals sign or sets a longer name such as XKBLAYOUTS
    // sets nothing.
    struct File {
        std::string text;
        XkbLayout layout;
    } files[] = {
        {"# KEYBOARD CONFIGURATION FILE\n\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n"
         "\nBACKSPACE=\"guess\"\n",
         {"fr", ""}},
        {"XKBLAYOUT=ch,de # the first\r\nXKBVARIANT='fr,'\n", {"ch", "fr"}},
        {"export XKBLAYOUT=\"gb\"\nXKBLAYOUT=\"it\"\n", {"it", ""}},
        {"#XKBLAYOUT=\"de\"\n  XKBLAYOUT = \"de\"\nXKBLAYOUTS=\"de\"\n", {"", ""}},
        {"XKBLAYOUT=\"d\"e\"s\"\n", {"des", ""}},
    };
    for (const File& f : files) {
        EXPECT_EQ(layout_of_keyboard_settings(f.text), f.layout) << f.text;
    }
}

class PlayKeyboardSettingsFile : public InTempDirectory {};

// A file that is missing, or a directory in its place, gives the empty layout and not an error.
TEST_F(PlayKeyboardSettingsFile, ReadOrNone)
{
    write_host_file(path("keyboard"), "XKBLAYOUT=\"es\"\n");
    EXPECT_EQ(system_keyboard_layout(path("keyboard")), (XkbLayout{"es", ""}));
    EXPECT_EQ(system_keyboard_layout(path("none")), (XkbLayout{"", ""}));
    std::filesystem::create_directory(path("directory"));
    EXPECT_EQ(system_keyboard_layout(path("directory")), (XkbLayout{"", ""}));
}

TEST_F(PlayKeyboardSettingsFile, TheXServersFirstThenTheSystemsAndOnlyWhenLeftToUs)
{
    write_host_file(path("keyboard"), "XKBLAYOUT=\"es\"\n");
    EXPECT_EQ(player_keyboard_layout("evdev\0pc105\0fr\0\0\0"s, path("keyboard")), (XkbLayout{"fr", ""}));
    // The property is there but its layout field is empty, which counts as no answer, so the file
    // is asked as it is for an empty property.
    EXPECT_EQ(player_keyboard_layout("evdev\0pc105\0\0\0\0"s, path("keyboard")), (XkbLayout{"es", ""}));
    EXPECT_EQ(player_keyboard_layout("", path("keyboard")), (XkbLayout{"es", ""}));

    const DosboxKeys keys = keys_of_configuration("dosbox-0.74-3.conf", "[dos]\nkeyboardlayout=auto\n");
    // A setting is produced only if user and game both leave keyboardlayout at auto, in any case,
    // and the layout has a DOS name. With de that is gr; us and ru have none, and a user's "fr" or
    // a game's "none" stands.
    struct Layers {
        std::vector<DosboxEntry> user;
        std::vector<DosboxSetting> game;
        XkbLayout layout;
        std::vector<DosboxEntry> settings;
    } cases[] = {
        {{}, {}, {"de", ""}, {{"dos", "keyboardlayout", "gr"}}},
        {{{"dos", "keyboardlayout", "AUTO"}}, {}, {"de", ""}, {{"dos", "keyboardlayout", "gr"}}},
        {{}, {}, {"us", ""}, {}},
        {{}, {}, {"ru", ""}, {}},
        {{{"dos", "keyboardlayout", "fr"}}, {}, {"de", ""}, {}},
        {{}, {{"dos", "keyboardlayout", "none", "g:1"}}, {"de", ""}, {}},
    };
    for (const Layers& c : cases) {
        EXPECT_EQ(keyboard_settings({keys, c.user, c.game}, c.layout), c.settings) << c.layout.layout;
    }
}

// Every DOS layout given is one that the real DOSBox loads: its KEYB
// command then names it.
TEST(PlayKeyboardLayout, EachLoadsInDosbox)
{
    const std::string dosbox = find_program("dosbox");
    if (dosbox.empty()) {
        GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    }
    ScratchDirectory scratch("keyboard");
    std::filesystem::create_directories(scratch.path("home"));
    // A set, because several rows share a name: "de" with and without nodeadkeys both give gr, and
    // DOSBox is started once for each name.
    std::set<std::string> names;
    for (const Case& c : LAYOUTS) {
        if (!c.dos.empty()) {
            names.insert(c.dos);
        }
    }
    for (const std::string& name : names) {
        write_host_file(scratch.path("keyboard.conf"), "[dos]\nkeyboardlayout=" + name + "\n");
        Outcome outcome;
        {
            ChildOutput quiet(ChildOutput::discarded());
            // The scratch directory is both the working directory and drive C, so the relative
            // keyboard.conf is found there and KEYB.TXT lands where the test reads it. A HOME of
            // its own keeps the user's DOSBox settings out, and the dummy drivers let it run
            // without a display or sound.
            outcome = run_program({dosbox, "-conf", "keyboard.conf", "-noautoexec", "-c", "mount c .", "-c", "c:",
                                   "-c", "keyb > KEYB.TXT", "-c", "exit"},
                                  scratch.path(""),
                                  {"HOME=" + scratch.path("home"), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        }
        EXPECT_TRUE(outcome.started && outcome.status == 0) << name;
        EXPECT_NE(read_host_file(scratch.path("KEYB.TXT")).find("has been loaded for layout " + name), std::string::npos)
            << name << ": " << read_host_file(scratch.path("KEYB.TXT"));
    }
}

} // namespace
