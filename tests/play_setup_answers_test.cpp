/*
 * Checks the advice a player gets for a DOS game's set-up program. setup_answers works it out as
 * lines of text from DOSBox's known keys, the user's entries, the game's settings and whether a
 * synthesizer is there. terminal_message and dos_text then turn such lines into what the terminal
 * and a DOS screen can show. The last test runs the DOS program that displays the text in a real
 * DOSBox and times it against a run that shows nothing.
 */
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_files.h"
#include "process.h"
#include "child_output.h"
#include "setup_answers.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

// DOSBox 0.74's defaults of the keys the block reads.
const DosboxKeys& keys()
{
    // Parsed at the first call and shared by the tests from then on. The values matter as much as
    // the names: they are what a case falls back on when neither the user nor the game sets a key.
    static const DosboxKeys known = keys_of_configuration("dosbox-0.74-3.conf", "[dosbox]\nmachine=svga_s3\n"
                                                                                 "[mixer]\nnosound=false\n"
                                                                                 "[midi]\nmpu401=intelligent\n"
                                                                                 "mididevice=default\nmidiconfig=\n"
                                                                                 "[sblaster]\nsbtype=sb16\n"
                                                                                 "sbbase=220\nirq=7\ndma=1\nhdma=5\n"
                                                                                 "oplmode=auto\n"
                                                                                 "[gus]\ngus=false\ngusbase=240\n"
                                                                                 "gusirq=5\ngusdma=3\n");
    return known;
}

// The lines that most cases share. SB16 and NO_GUS spell out the defaults in keys() above, such as
// port 220 and IRQ 7, so a change there has to be made here too.
const std::string HEAD = "What to tell the game's set-up program:";
const std::string SB16 = "  Sound card:  Sound Blaster 16, port 220, IRQ 7, DMA 1, high DMA 5";
const std::string MIDI = "  Music:       General MIDI (Roland MPU-401), port 330";
const std::string NO_GUS = "  Gravis Ultrasound: none (DOSBox's is off)";

TEST(PlaySetupAnswers, FromTheSettingsInEffect)
{
    // A game's setting wins over the user's entry, and that over the default: IRQ 5 from the user
    // and 10 from the game give 10. A value DOSBox would refuse counts as not set, so IRQ 4, DMA 2
    // and "sb32" lead back to 7, 1 and the Sound Blaster 16. General MIDI is named only with a
    // synthesizer, an MPU-401 and a MIDI device together. With DOSBox's sound off, one line
    // replaces all the cards.
    struct Case {
        const char* what;
        std::vector<DosboxEntry> user;
        std::vector<DosboxSetting> game;
        bool synthesizer;
        std::vector<std::string> lines;
    } cases[] = {
        {"DOSBox's defaults, no synthesizer", {}, {}, false,
         {HEAD, SB16, "  Music:       Sound Blaster 16 (or AdLib)", NO_GUS}},
        {"DOSBox's defaults, a synthesizer", {}, {}, true, {HEAD, SB16, MIDI, NO_GUS}},
        {"the user's Sound Blaster Pro, which has no high DMA",
         {{"sblaster", "sbtype", "SBPro1"}, {"sblaster", "irq", "5"}, {"sblaster", "sbbase", "2a0"}}, {}, false,
         {HEAD, "  Sound card:  Sound Blaster Pro, port 2A0, IRQ 5, DMA 1",
          "  Music:       Sound Blaster Pro (or AdLib)", NO_GUS}},
        {"values DOSBox refuses are its defaults",
         {{"sblaster", "irq", "4"}, {"sblaster", "dma", "2"}, {"sblaster", "sbtype", "sb32"}}, {}, false,
         {HEAD, SB16, "  Music:       Sound Blaster 16 (or AdLib)", NO_GUS}},
        {"the game's over the user's", {{"sblaster", "irq", "5"}}, {{"sblaster", "irq", "10", "g:1"}}, true,
         {HEAD, "  Sound card:  Sound Blaster 16, port 220, IRQ 10, DMA 1, high DMA 5", MIDI, NO_GUS}},
        {"the Gravis Ultrasound on", {{"gus", "gus", "true"}, {"gus", "gusirq", "11"}}, {}, true,
         {HEAD, SB16, MIDI, "  Gravis Ultrasound: port 240, IRQ 11, DMA 3"}},
        {"booleans as DOSBox reads them", {{"gus", "gus", "Off"}}, {}, false,
         {HEAD, SB16, "  Music:       Sound Blaster 16 (or AdLib)", NO_GUS}},
        {"an empty boolean is true to DOSBox", {{"gus", "gus", ""}}, {}, false,
         {HEAD, SB16, "  Music:       Sound Blaster 16 (or AdLib)", "  Gravis Ultrasound: port 240, IRQ 5, DMA 3"}},
        {"no MPU-401, no General MIDI", {{"midi", "mpu401", "none"}}, {}, true,
         {HEAD, SB16, "  Music:       Sound Blaster 16 (or AdLib)", NO_GUS}},
        {"no MIDI device, no General MIDI", {}, {{"midi", "mididevice", "none", "g:1"}}, true,
         {HEAD, SB16, "  Music:       Sound Blaster 16 (or AdLib)", NO_GUS}},
        {"no Sound Blaster", {{"sblaster", "sbtype", "none"}}, {}, false,
         {HEAD, "  Sound card:  none", "  Music:       none", NO_GUS}},
        {"no Sound Blaster, an OPL chip of its own", {{"sblaster", "sbtype", "none"}, {"sblaster", "oplmode", "opl2"}},
         {}, false, {HEAD, "  Sound card:  none", "  Music:       AdLib", NO_GUS}},
        {"the Game Blaster", {{"sblaster", "sbtype", "gb"}}, {}, false,
         {HEAD, "  Sound card:  Game Blaster (CMS), port 220", "  Music:       none", NO_GUS}},
        {"a Sound Blaster 16 on a CGA machine is a Pro 2", {{"dosbox", "machine", "cga"}}, {}, false,
         {HEAD, "  Sound card:  Sound Blaster Pro 2, port 220, IRQ 7, DMA 1",
          "  Music:       Sound Blaster Pro 2 (or AdLib)", NO_GUS}},
        {"DOSBox's sound off", {{"mixer", "nosound", "true"}}, {}, true,
         {HEAD, "  DOSBox's sound is off (nosound in its [mixer] settings): choose no sound."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setup_answers({keys(), c.user, c.game}, c.synthesizer), c.lines) << c.what;
    }
}

TEST(PlaySetupAnswers, TheTerminalsTextAndTheDosScreens)
{
    // The second line holds two accented letters of two bytes each in UTF-8, and an escape
    // sequence.
    const std::vector<std::string> lines = {"A b:", "  \xC3\xA9t\xC3\xA9\x1b[2J"};
    // Told as the command's own lines, what is outside escaped.
    EXPECT_EQ(terminal_message(lines).text(), "A b:\n  \xC3\xA9t\xC3\xA9\\x1b[2J");
    // DOS has no UTF-8, so each byte outside ASCII becomes its own "?": two for each letter, and a
    // third next to the last letter for the escape byte. Lines end in CR LF, as DOS expects.
    EXPECT_EQ(dos_text(lines), "A b:\r\n  ??t???[2J\r\n\r\nPress a key to go on, or wait 15 seconds.\r\n");
}

// The notice program in the real DOSBox, assembled to wait one second
// (tests/dos): it shows the file as it is, and waits for its time when no
// key comes. Its output is redirected to a file, which DOS does for it.
TEST(PlaySetupAnswers, TheNoticeProgramInDosbox)
{
    // find_program gives an empty string when the program is not on PATH; the test is then skipped
    // and not failed.
    const std::string dosbox = find_program("dosbox");
    if (dosbox.empty()) {
        GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    }
    // This directory becomes drive C:, hence the short upper-case names. HOME points inside it
    // too, so that the user's own DOSBox configuration has no say in the run.
    ScratchDirectory scratch("notice");
    fs::copy_file(NOTICE_ONE_SECOND, scratch.path("NOTICE.COM"));
    const std::string text = dos_text(setup_answers({keys(), {}, {}}, true));
    write_host_file(scratch.path("SETUP.TXT"), text);
    fs::create_directories(scratch.path("home"));
    // How long a DOSBox run takes with the command line given, in seconds.
    auto run = [&](const std::string& command) {
        auto start = std::chrono::steady_clock::now();
        Outcome outcome;
        {
            // The inner block ends the redirection before the check below, whose message belongs
            // in the test's own output. The outcome is declared outside it to outlive it.
            ChildOutput quiet(ChildOutput::discarded());
            // The dummy drivers let DOSBox run without a display or a sound card. The last
            // command, exit, closes DOSBox; without it the run would not end.
            outcome = run_program({dosbox, "-noautoexec", "-c", "mount c " + scratch.path(""), "-c", "c:", "-c",
                                   command, "-c", "exit"},
                                  scratch.path(""),
                                  {"HOME=" + scratch.path("home"), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        }
        EXPECT_TRUE(outcome.started && outcome.status == 0) << command;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // A run that does nothing measures DOSBox's own start and end, which is subtracted below to
    // leave the time the notice took.
    const double alone = run("rem");
    for (bool with_file : {true, false}) {
        SCOPED_TRACE(with_file ? "a file" : "no file");
        // Without this the second round could read the first round's output and take it for its
        // own. In the first round there is nothing to remove, which is no error.
        fs::remove(scratch.path("OUT.TXT"));
        // Without its file the program prints nothing, but it must still wait its time.
        const double taken = run(std::string("NOTICE.COM") + (with_file ? " SETUP.TXT" : " NOSUCH.TXT") + " > OUT.TXT");
        EXPECT_EQ(read_host_file(scratch.path("OUT.TXT")), with_file ? text : "");
        // The DOS clock ticks about 18.2 times a second, so 17 ticks are some 0.93 seconds; the
        // bound lies a little lower because the two DOSBox runs do not start equally fast.
        EXPECT_GE(taken - alone, 0.85) << "it did not wait";  // 17 to 18 ticks
        EXPECT_LT(taken - alone, 3) << "it waited on";
    }
}

} // namespace
