// The cue sheet that the play command composes, mounted by the real DOSBox
// (headless) with imgmount, as a game sees it through MSCDEX: CDINFO.COM
// writes each CD-ROM drive's label and tracks to drive C. The images are
// made at test time: the data track by genisoimage, the music by sox.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_tracks.h"
#include "cd_fixtures.h"
#include "cue_sheet.h"
#include "disc_image.h"
#include "host_files.h"
#include "scratch_directory.h"
#include "xvfb.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

bool on_path(const std::string& program) { return std::system(("command -v " + program + " >/dev/null").c_str()) == 0; }

using Drive = CdinfoDrive;

class CdInDosbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"dosbox", "genisoimage", "sox"}) {
            if (!on_path(program)) {
                GTEST_SKIP() << program << " is not installed (Debian package " << program << ")";
            }
        }
        fs::create_directories(scratch.path("drive_c"));
        fs::create_directories(scratch.path("home"));
        fs::create_directories(scratch.path("cd/tracks"));
        fs::create_directories(scratch.path("cache"));
        fs::copy_file(CDINFO_PROGRAM, scratch.path("drive_c/CDINFO.COM"));
        scratch.write("files/README.TXT", "the readme\r\n");
        run("genisoimage -quiet -V LONGLABEL11 -o '" + scratch.path("cd/GAME.ISO") + "' '" + scratch.path("files") + "'");
        data_frames = static_cast<long>(fs::file_size(scratch.path("cd/GAME.ISO")) / 2048);
    }

    void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // seconds of a sine wave at path, in sox's form for its name (raw for
    // .raw: CD audio).
    void tone(const std::string& name, double seconds, int frequency = 440)
    {
        ASSERT_TRUE(make_tone(scratch.path("cd/" + name), seconds, frequency)) << name;
    }

    // The ISO's sectors raw, as MODE1/2352.
    std::string raw_data() { return raw_sectors(read_host_file(scratch.path("cd/GAME.ISO"))); }

    std::string cd(const std::string& name) { return read_host_file(scratch.path("cd/" + name)); }

    // The cue sheet as the play command gives it: read, its tracks decoded
    // into the cache, its files linked into a directory of the run's own,
    // and there the composed sheet, which DOSBox mounts with DOSBox's
    // working directory elsewhere; what CDINFO.COM says of it.
    std::map<char, Drive> mounted(const std::string& cue)
    {
        std::string path = scratch.path("cd/" + cue);
        auto disc = read_cue_disc(path);
        EXPECT_TRUE(disc) << disc.failure().message.text();
        if (!disc) {
            return {};
        }
        auto files = check_track_files(path, *disc, scratch.path("cache"));
        EXPECT_TRUE(files) << files.failure().message.text();
        if (!files) {
            return {};
        }
        ::testing::internal::CaptureStderr();
        std::vector<GivenFile> given = give_track_files(path, *files);
        told = ::testing::internal::GetCapturedStderr();
        std::string run = scratch.path("run");
        fs::remove_all(run);
        fs::create_directories(run);
        std::vector<ComposedFile> composed;
        for (std::size_t i = 0; i < given.size(); ++i) {
            std::string name = std::to_string(i + 1) + (given[i].kind == TrackKind::OGG ? ".ogg" : ".bin");
            if (given[i].path.empty()) {
                EXPECT_TRUE(write_silence(run + "/" + name, given[i].silence));
            } else {
                fs::create_symlink(given[i].path, run + "/" + name);
            }
            composed.push_back({name, given[i].kind});
        }
        write_host_file(run + "/cd1.cue", composed_cue_sheet(disc->sheet, composed));
        return dosbox({"imgmount d cd1.cue -t iso"});
    }

    // DOSBox headless in the run's directory, with drive C and the mounts
    // given, running CDINFO.COM.
    std::map<char, Drive> dosbox(const std::vector<std::string>& mounts)
    {
        fs::remove(scratch.path("drive_c/CDINFO.TXT"));
        std::string command = "cd '" + scratch.path("run") + "' && HOME='" + scratch.path("home") +
                              "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -c 'mount c " +
                              scratch.path("drive_c") + "'";
        for (const std::string& mount : mounts) {
            command += " -c '" + mount + "'";
        }
        command += " -c 'c:\\cdinfo.com' -c exit >'" + scratch.path("dosbox.log") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string report = read_host_file(scratch.path("drive_c/CDINFO.TXT"));
        EXPECT_NE(report, "") << read_host_file(scratch.path("dosbox.log"));
        return cdinfo_drives(report);
    }

    ScratchDirectory scratch{"cdrun"};
    long data_frames = 0;
    std::string told;
};

// Every layout of the table plays with its music: the tracks are there,
// of their lengths (within two frames), and the image's label.
TEST_F(CdInDosbox, EveryLayoutMountsWithItsMusic)
{
    tone("tone3.raw", 3);
    tone("tone4.raw", 4, 660);
    const std::string silence(2352 * 150, '\0');  // two seconds of it, a pregap
    const std::string tone3 = cd("tone3.raw"), tone4 = cd("tone4.raw");
    const long d = data_frames;

    write_host_file(scratch.path("cd/Game (Disc 1).bin"), raw_data() + tone3 + silence + tone4);
    scratch.write("cd/one_bin.cue",
                  "REM GENRE Game\r\nREM COMMENT \"ExactAudioCopy v1.0\"\r\nCATALOG 0000000000000\r\n"
                  "PERFORMER \"Someone\"\r\nTITLE \"A Game\"\r\nFILE \"Game (Disc 1).bin\" BINARY\r\n"
                  "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    FLAGS DCP\r\n"
                  "    ISRC ABCDE1234567\r\n    TITLE \"Song\"\r\n    PREGAP 00:01:00\r\n    INDEX 01 " + cue_msf(d) + "\r\n"
                  "  TRACK 03 AUDIO\r\n    INDEX 00 " + cue_msf(d + 225) + "\r\n    INDEX 01 " + cue_msf(d + 375) + "\r\n");

    fs::copy_file(scratch.path("cd/tone3.raw"), scratch.path("cd/tracks/Track02.raw"));
    fs::copy_file(scratch.path("cd/tone4.raw"), scratch.path("cd/tracks/track03.RAW"));
    scratch.write("cd/elsewhere.cue", "FILE \"game.iso\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
                                      "FILE \"TRACKS\\track02.RAW\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
                                      "FILE \"D:\\Rips\\Game\\Tracks\\TRACK03.raw\" BINARY\n TRACK 03 AUDIO\n"
                                      "  INDEX 01 00:00:00\n");

    tone("t2.wav", 3);
    tone("t3.flac", 4, 660);
    tone("t4.ogg", 3);
    tone("t5.mp3", 4, 660);
    scratch.write("cd/formats.cue", "FILE \"GAME.ISO\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
                                    "FILE \"t2.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
                                    "FILE \"t3.flac\" WAVE\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n"
                                    "FILE \"t4.ogg\" OGG\n TRACK 04 AUDIO\n  INDEX 01 00:00:00\n"
                                    "FILE \"t5.mp3\" MP3\n TRACK 05 AUDIO\n  INDEX 01 00:00:00\n");

    write_host_file(scratch.path("cd/Game (Track 1).bin"), raw_data());
    write_host_file(scratch.path("cd/Game (Track 2).bin"), silence + tone3);
    write_host_file(scratch.path("cd/Game (Track 3).bin"), silence + tone4);
    scratch.write("cd/redump.cue", "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                   "FILE \"Game (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                                   "    INDEX 01 00:02:00\nFILE \"Game (Track 3).bin\" BINARY\n  TRACK 03 AUDIO\n"
                                   "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");

    run("sox -q -t raw -e signed -L -b 16 -c 2 -r 44100 '" + scratch.path("cd/tone3.raw") +
        "' '" + scratch.path("cd/02.wav") + "' pad 0 2");
    tone("03.wav", 4, 660);
    scratch.write("cd/gaps_before.cue", "FILE \"GAME.ISO\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
                                        "FILE \"02.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 03 AUDIO\n    INDEX 00 00:03:00\nFILE \"03.wav\" WAVE\n"
                                        "    INDEX 01 00:00:00\n");

    write_host_file(scratch.path("cd/broken.wav"), std::string("RIFF\x24\x00\x00\x00WAVEnothing", 16));
    scratch.write("cd/broken.cue", "FILE \"GAME.ISO\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
                                   "FILE \"broken.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");

    struct Case {
        std::string cue;
        std::vector<long> lengths;  // a disc's, with each pregap in the track before it
    } cases[] = {
        {"one_bin.cue", {d + 75, 225 + 150, 300}},
        {"elsewhere.cue", {d, 225, 300}},
        {"formats.cue", {d, 225, 300, 225, 304}},  // the MP3 with its encoder's delay and padding
        {"redump.cue", {d + 150, 225 + 150, 300}},
        {"gaps_before.cue", {d, 225 + 150, 300}},
        {"broken.cue", {d, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cue);
        std::map<char, Drive> drives = mounted(c.cue);
        ASSERT_EQ(drives.size(), 1u) << read_host_file(scratch.path("dosbox.log"));
        const Drive& drive = drives['D'];
        EXPECT_EQ(drive.label, "LONGLABE.L11");
        ASSERT_EQ(drive.lengths.size(), c.lengths.size());
        EXPECT_EQ(drive.kinds[0], "data");
        for (std::size_t t = 0; t < c.lengths.size(); ++t) {
            SCOPED_TRACE(t + 1);
            EXPECT_NEAR(drive.lengths[t], c.lengths[t], 2);
            if (t > 0) {
                EXPECT_EQ(drive.kinds[t], "audio");
            }
        }
    }
    EXPECT_NE(told.find("cannot decode " + scratch.path("cd/broken.wav")), std::string::npos) << told;
}

// A directory given as a CD-ROM drive gets a label, and several CD-ROM
// drives each their own when mounted in the order of their letters: DOSBox
// 0.74 reads an image's label through the wrong drive when it is mounted
// on the letter before a CD-ROM drive mounted earlier (MSCDEX puts the new
// drive first, but hands back the last place as its unit).
TEST_F(CdInDosbox, LabelsEachDriveMountedInLetterOrder)
{
    fs::create_directories(scratch.path("run"));
    scratch.write("My Game Disc/README.TXT", "x");
    run("genisoimage -quiet -V DISC2 -o '" + scratch.path("cd/DISC2.ISO") + "' '" + scratch.path("files") + "'");
    std::string label = directory_cd_label("", "", "My Game Disc");
    std::string directory = "mount d \"" + scratch.path("My Game Disc") + "\" -t cdrom -label " + label;
    std::string images = "imgmount e " + scratch.path("cd/GAME.ISO") + " " + scratch.path("cd/DISC2.ISO") + " -t iso";
    std::map<char, Drive> drives = dosbox({directory, images});
    EXPECT_EQ(drives['D'].label, "MY_GAME_.DIS");
    EXPECT_EQ(drives['E'].label, "LONGLABE.L11");

    drives = dosbox({"imgmount e " + scratch.path("cd/DISC2.ISO") + " -t iso", "imgmount d " +
                     scratch.path("cd/GAME.ISO") + " -t iso"});
    EXPECT_EQ(drives['D'].label, "DISC2") << "DOSBox 0.74 gave D: the label of E:, mounted before it; "
                                             "if it no longer does, the letter order does not matter";
}

// Ctrl-F4 in DOSBox's window changes the disc of a letter with several
// images: its label and tracks follow, and after the last comes the first.
TEST_F(CdInDosbox, CtrlF4ChangesTheDisc)
{
    // A server of the test's own, on a display it picked itself: xvfb-run -a
    // can pick one that a test beside it picks too.
    Xvfb server("1024x768x24");
    if (std::string why = server.why_no_keys(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    fs::create_directories(scratch.path("run"));
    tone("tone3.raw", 3);
    write_host_file(scratch.path("cd/DISC1.BIN"), raw_data() + cd("tone3.raw"));
    auto disc = parse_cue_sheet("FILE \"DISC1.BIN\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
                                " TRACK 02 AUDIO\n  INDEX 01 " + cue_msf(data_frames) + "\n",
                                "DISC1.CUE");
    ASSERT_TRUE(disc);
    fs::create_symlink(scratch.path("cd/DISC1.BIN"), scratch.path("run/1.bin"));
    write_host_file(scratch.path("run/cd1.cue"), composed_cue_sheet(*disc, {{"1.bin", TrackKind::BINARY}}));
    run("genisoimage -quiet -V DISC2 -o '" + scratch.path("run/cd2.iso") + "' '" + scratch.path("files") + "'");
    // Each key once DOSBox has taken the one before: the report written,
    // the disc changed (its log is written line by line for that).
    const std::string log = scratch.path("dosbox.log");
    scratch.write("swap.sh",
                  "cd '" + scratch.path("run") + "' || exit 1\n"
                  "HOME='" + scratch.path("home") + "' SDL_AUDIODRIVER=dummy stdbuf -oL dosbox -c 'mount c " +
                      scratch.path("drive_c") + "' -c 'imgmount d cd1.cue cd2.iso -t iso' -c 'c:\\cdinfo c:\\one.txt'"
                      " -c pause -c 'c:\\cdinfo c:\\two.txt' -c pause -c 'c:\\cdinfo c:\\three.txt' -c exit "
                      ">'" + log + "' 2>&1 &\n"
                  "dosbox=$!\n"
                  "wait_for() { for i in $(seq 1200); do eval \"$1\" && return; sleep 0.05; done; return 1; }\n"
                  "wait_for \"[ -e '" + scratch.path("drive_c/ONE.TXT") + "' ]\" &&\n"
                  "wait_for 'window=$(xdotool search --name DOSBox | head -n 1); [ -n \"$window\" ]' &&\n"
                  "xdotool windowfocus \"$window\" 2>/dev/null\n"
                  "for disc in 2 1; do\n"
                  "  xdotool key ctrl+F4\n"
                  "  wait_for \"grep -q 'disk $disc of 2 now active' '" + log + "'\" || break\n"
                  "  xdotool key space\n"
                  "done\n"
                  "wait_for \"[ -e '" + scratch.path("drive_c/THREE.TXT") + "' ]\"\n"
                  // DOSBox can hang in its own handler of SIGTERM.
                  "wait_for \"! kill -0 $dosbox 2>/dev/null\" || kill -KILL $dosbox\n"
                  "wait $dosbox\n");
    std::string command = "DISPLAY=" + server.display() + " sh '" + scratch.path("swap.sh") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_host_file(log);
    struct Case {
        const char* report;
        std::string label;
        std::size_t tracks;
    } cases[] = {{"ONE.TXT", "LONGLABE.L11", 2}, {"TWO.TXT", "DISC2", 1}, {"THREE.TXT", "LONGLABE.L11", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        std::map<char, Drive> drives = cdinfo_drives(read_host_file(scratch.path("drive_c/") + c.report));
        ASSERT_EQ(drives.size(), 1u) << read_host_file(log);
        EXPECT_EQ(drives['D'].label, c.label);
        EXPECT_EQ(drives['D'].lengths.size(), c.tracks);
    }
}

} // namespace
