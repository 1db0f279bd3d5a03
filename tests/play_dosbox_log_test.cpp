#include <string>

#include <gtest/gtest.h>

#include "dosbox_log.h"

namespace {

using namespace play;

// A normal run of DOSBox 0.74, headless on a machine without sound: none
// of it says why a run failed; its failure and anything else does.
const char* const NORMAL_RUN[] = {
    "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'",
    "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default",
    "DOSBox version 0.74-3",
    "Copyright 2002-2019 DOSBox Team, published under GNU GPL.",
    "---",
    "CONFIG:Loading primary settings from config file dosbox.conf",
    "CONFIG:Loading additional settings from config file user/dosbox-0.74-3.conf",
    "Your fullscreen resolution can NOT be determined, it's assumed to be 1024x768.",
    "Please edit the configuration file if this value is wrong.",
    "MIXER:Can't open audio: No available audio device , running in nosound mode.",
    "MIXER:No Sound Mode Selected.",
    "ALSA:Can't open sequencer",
    "MIDI:Opened device:none",
    "SHELL:Redirect output to NUL",
};

TEST(PlayDosboxLog, TheLinesThatSayNothing)
{
    for (const char* line : NORMAL_RUN) {
        EXPECT_TRUE(says_nothing(line)) << line;
    }
    for (const char* line : {"Exit to error: Can't init SDL No available video device",
                             "SHELL:Redirect output to PLAYED.TXT", "----", "CONFIG:Unknown option cyclez"}) {
        EXPECT_FALSE(says_nothing(line)) << line;
    }
}

// DOSBox's failure after a normal run's lines: that is what is shown.
TEST(PlayDosboxLog, TheLastLinesThatSaySomething)
{
    std::string output;
    for (const char* line : NORMAL_RUN) {
        output += std::string(line) + "\n";
    }
    output += "Exit to error: Can't init SDL No available video device\n\n  \n" + output;
    EXPECT_EQ(last_lines(output, "/home/me/dosbox.log").text(),
              "\nDOSBox's last lines, from /home/me/dosbox.log:\n  Exit to error: Can't init SDL No available video device");
}

} // namespace
