#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_invocation.h"
#include "setup_answers.h"

namespace {

using namespace play;

// What DOSBox is given: relative names only, whatever the host paths are,
// the game's settings before our own, a first command that clears the
// screen, and a start-up batch that shows the set-up's answers, clears the
// screen and runs the command line between the runs of the errorlevel
// program, with one more after the mark for a batch file that exists; a
// CD-ROM drive's label and real drive, a letter's discs, and what the plan
// has the run write first.
TEST(PlayDosboxInvocation, TheRunsFilesAndArguments)
{
    OwnLayer own;
    own.settings = {{"render", "aspect", "true"}, {"sdl", "output", "openglnb"}, {"sdl", "windowresolution", "1280x960"},
                    {"midi", "mididevice", "alsa"}, {"midi", "midiconfig", "14:0"}};
    own.setup_answers = {"Tell it:", "  this"};
    own.answers_on_dos_screen = true;
    DosboxPlan run{"the game",
                   {{'C', "/host/c drive"},
                    {'D', "/media/cd", Mount::Kind::cdrom, "GAME_DISC", 1},
                    {'E', "/dist"},
                    {'F', "", Mount::Kind::image, "", -1, {"cd1.cue", "cd2.iso"}},
                    {'G', "/media/cd2", Mount::Kind::cdrom, "100%", -1}},
                   {'E', {"GAMES", "BRUMVEL"}},
                   "GAME.COM nosound",
                   false,
                   "/home/user name/.dosbox/dosbox-0.74-3.conf",
                   {{"cpu", "cycles", "fixed 2000", "a:1"}, {"dosbox", "memsize", "8", "a:2"},
                    {"cpu", "core", "normal", "b:1"}},
                   {{PrivateFile::Kind::link, "cd1-1.bin", "/images/game disc.bin"},
                    {PrivateFile::Kind::silence, "cd1-2.bin", "", 300},
                    {PrivateFile::Kind::text, "cd1.cue", "FILE \"cd1-1.bin\" BINARY\n"},
                    {PrivateFile::Kind::link, "cd2.iso", "/images/disc 2.iso"}},
                   own};
    EXPECT_EQ(own_letter(run.mounts), 'Y');
    EXPECT_EQ(dosbox_configuration(run), "# DOSBox's configuration for one run of brumvel-play, removed after it:\n"
                                         "# the game's settings, then the command's own.\n"
                                         "[cpu]\ncycles=fixed 2000\ncore=normal\n"
                                         "[dosbox]\nmemsize=8\n"
                                         "[render]\naspect=true\n"
                                         "[sdl]\noutput=openglnb\nwindowresolution=1280x960\n"
                                         "[midi]\nmididevice=alsa\nmidiconfig=14:0\n"
                                         "[mixer]\nnosound=true\n");
    EXPECT_EQ(start_up_batch(run, 'Y'), "@echo off\r\n"
                                        "mount C c > NUL\r\n"
                                        "mount D d -t cdrom -label GAME_DISC -usecd 1 > NUL\r\n"
                                        "mount E e > NUL\r\n"
                                        "imgmount F cd1.cue cd2.iso -t iso > NUL\r\n"
                                        "mount G g -t cdrom -label 100%% > NUL\r\n"
                                        "E:\r\n"
                                        "cd \\GAMES\\BRUMVEL\r\n"
                                        "cls\r\n"
                                        "Y:\\NOTICE.COM Y:\\SETUP.TXT\r\n"
                                        "cls\r\n"
                                        "Y:\\ERRORLVL.COM\r\n"
                                        "call GAME.COM nosound\r\n"
                                        "Y:\\ERRORLVL.COM Y:\\ERRORLVL.TXT\r\n"
                                        "exit\r\n");
    EXPECT_EQ(dosbox_arguments(run, 'Y'),
              (std::vector<std::string>{"-conf", "user/dosbox-0.74-3.conf", "-conf", "dosbox.conf", "-noautoexec",
                                        "-c", "@cls", "-c", "@mount Y run > NUL", "-c", "@Y:\\RUN.BAT", "-c",
                                        "exit"}));
    Result<DosboxInvocation> invocation = dosbox_invocation(run);
    ASSERT_TRUE(invocation);
    std::vector<std::string> links, files, silences;
    for (const DosboxInvocation::Link& link : invocation->links) {
        links.push_back(link.name + ">" + link.target);
    }
    for (const DosboxInvocation::File& file : invocation->files) {
        files.push_back(file.name);
    }
    for (const DosboxInvocation::Silence& silence : invocation->silences) {
        silences.push_back(silence.name + "~" + std::to_string(silence.frames));
    }
    EXPECT_EQ(links, (std::vector<std::string>{"c>/host/c drive", "d>/media/cd", "e>/dist", "g>/media/cd2",
                                               "cd1-1.bin>/images/game disc.bin", "cd2.iso>/images/disc 2.iso",
                                               "user>/home/user name/.dosbox"}));
    EXPECT_EQ(files, (std::vector<std::string>{"cd1.cue", "dosbox.conf", "run/RUN.BAT", "run/ERRORLVL.COM",
                                               "run/NOTICE.COM", "run/SETUP.TXT"}));
    EXPECT_EQ(invocation->files[4].bytes, notice_program());
    EXPECT_EQ(invocation->files[5].bytes, dos_text(own.setup_answers));
    EXPECT_EQ(silences, (std::vector<std::string>{"cd1-2.bin~300"}));

    // Without DOS's screen, the answers are the terminal's alone.
    run.own.answers_on_dos_screen = false;
    EXPECT_EQ(start_up_batch(run, 'Y').find("NOTICE"), std::string::npos);
    EXPECT_EQ(dosbox_invocation(run)->files.size(), 4u);

    run.own = {};
    run.sound = true;
    run.settings.clear();
    run.user_configuration.clear();
    run.current = {'C', {}};
    run.command = "PLAY /s";
    EXPECT_EQ(dosbox_configuration(run).find('['), std::string::npos);
    EXPECT_NE(start_up_batch(run, 'Y').find("\r\nC:\r\ncls\r\nY:\\ERRORLVL.COM\r\n"
                                            "if exist PLAY.BAT Y:\\ERRORLVL.COM /0\r\ncall PLAY /s\r\n"),
              std::string::npos)
        << start_up_batch(run, 'Y');
    EXPECT_EQ(dosbox_arguments(run, 'X')[1], "dosbox.conf");
}

// What DOS's shell runs for a command line's program name, when that may
// be a batch file in the current directory.
TEST(PlayDosboxInvocation, TheBatchFileACommandLineNames)
{
    struct Case {
        std::string command, batch;
    } cases[] = {
        {"INST.BAT", "INST.BAT"},
        {"  inst.bat /s", "inst.bat"},
        {"INST", "INST.BAT"},
        {"C:\\GAMES\\PLAY", "C:\\GAMES\\PLAY.BAT"},
        {"..\\SETUP.BAT", "..\\SETUP.BAT"},
        {"C:\\GAMES.V2\\PLAY", "C:\\GAMES.V2\\PLAY.BAT"},
        {"PLAY/NOSOUND", "PLAY.BAT"},
        {"PLAY>OUT.TXT", "PLAY.BAT"},
        {"PLAY=1", "PLAY.BAT"},
        {"GAME.EXE", ""},
        {"GAME.COM nosound", ""},
        {"GAME.", ""},
        {"PL*.BAT", ""},
        {"\"PLAY.BAT\"", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batch_file_named(c.command), c.batch) << c.command;
    }
}

// Our own drive takes the last letter that the run leaves, and there is
// none once every letter from A: to Y: is a mount.
TEST(PlayDosboxInvocation, OwnDriveLetter)
{
    std::vector<Mount> mounts;
    EXPECT_EQ(own_letter(mounts), 'Y');
    for (char letter = 'A'; letter <= 'Y'; ++letter) {
        mounts.push_back({letter, "/"});
    }
    EXPECT_EQ(own_letter(mounts), 0);
    mounts.erase(mounts.begin() + 3);
    EXPECT_EQ(own_letter(mounts), 'D');
}

} // namespace
