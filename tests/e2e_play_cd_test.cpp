// The game's CD as images, through the play command itself on a real
// terminal, with the real launcher and the real DOSBox headless: what a DOS
// program sees of the CD through MSCDEX (CDINFO.COM writes each CD-ROM
// drive's label and tracks to drive C) when the game is played without
// sound, when its installer runs, and when the installed game runs, on the
// same letter; the faults of a cue sheet before the menu; labels; several
// discs; the image as the CD.
//
// The images are made at test time: the data track by genisoimage from the
// CD's files (the tests' installer, game and texts, and a batch file that
// has the installer report the CD first), the music by sox. Each test has
// a scratch directory of its own for the drive table, HOME, the XDG
// directories and TMPDIR (which must be empty again at the end: the texts'
// directory and the private directories are removed).
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cd_fixtures.h"
#include "play_fixture.h"
#include "xvfb.h"

namespace {

using namespace play_test;

const std::string label = "GAME_DISC_1";  // the data track's volume
const std::string dos_label = "GAME_DIS.C_1";
const std::string readme = "The readme that the CD image holds.";

// The play command's fixture with the CD's directory, cd/, as the
// distribution: no texts, the settings, and images made in it.
class PlayCd : public PlayCommand {
public:
    void SetUp() override
    {
        PlayCommand::SetUp();
        for (const char* program : {"genisoimage", "sox"}) {
            if (!on_path(program)) {
                GTEST_SKIP() << program << " is not installed (Debian package " << program << ")";
            }
        }
        distribution = root / "cd";
        for (const char* directory : {"cd/Tracks", "cd-files"}) {
            fs::create_directories(root / directory);
        }
        fs::copy_file(fs::path(TEST_DISTRIBUTION) / "CDINFO.COM", drive_c / "CDINFO.COM");
        for (const char* program : {"INSTALL.COM", "GAME.COM"}) {
            fs::copy_file(fs::path(TEST_DISTRIBUTION) / program, root / "cd-files" / program);
        }
        write(root / "cd-files/README.TXT", readme + "\r\n");
        write(root / "cd-files/BOOTDISK.TXT", "The bootdisk text.\r\n");
        write(root / "cd-files/INSTALL.BAT", "@C:\\CDINFO.COM C:\\INSTALL.TXT\r\n@INSTALL.COM\r\n");
        data_track("GAME.ISO", label);
        data_frames = static_cast<long>(fs::file_size(root / "cd/GAME.ISO") / 2048);
        use_settings("install = INSTALL.BAT\ngame = C:\\CDINFO.COM C:\\GAME.TXT\nnosound =\n");
    }

    void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // The CD's files as an ISO 9660 image in cd/.
    void data_track(const std::string& name, const std::string& volume)
    {
        run("genisoimage -quiet -V " + volume + " -o '" + (root / "cd" / name).string() + "' '" +
            (root / "cd-files").string() + "'");
    }

    void tone(const std::string& name, double seconds, int frequency = 440)
    {
        ASSERT_TRUE(make_tone((root / "cd" / name).string(), seconds, frequency)) << name;
    }

    // cd/GAME.CUE: the data track and two tracks of music, one as it is
    // and one that is decoded; 3 and 4 seconds.
    void game_cue()
    {
        tone("Tracks/Track 02.ogg", 3);
        tone("Tracks/Track 03.flac", 4, 660);
        write(root / "cd/GAME.CUE", "FILE \"GAME.ISO\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
                                    "FILE \"Tracks\\Track 02.ogg\" OGG\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
                                    "FILE \"Tracks\\Track 03.flac\" FLAC\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n");
    }
    std::vector<long> game_cue_lengths() const { return {data_frames, 225, 300}; }

    // What CDINFO.COM wrote to drive C, as its drives.
    std::map<char, CdinfoDrive> seen(const std::string& report) const { return cdinfo_drives(read(drive_c / report)); }

    long data_frames = 0;
};

class PlayCdInDosbox : public PlayCd {
public:
    void SetUp() override
    {
        PlayCd::SetUp();
        if (!IsSkipped() && !on_path("dosbox")) {
            GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
        }
        path = std::getenv("PATH");
    }

    // The drive the DOS program saw, the only one: its letter, label and
    // tracks (their lengths within two frames: a composed sheet may place
    // a track one frame late).
    void expect_cd(const std::string& report, char letter, const std::string& name,
                   const std::vector<long>& lengths)
    {
        SCOPED_TRACE(report);
        std::map<char, CdinfoDrive> drives = seen(report);
        ASSERT_EQ(drives.size(), 1u) << read(drive_c / report) << log();
        const CdinfoDrive& drive = drives.begin()->second;
        EXPECT_EQ(drives.begin()->first, letter);
        EXPECT_EQ(drive.label, name);
        ASSERT_EQ(drive.lengths.size(), lengths.size()) << read(drive_c / report);
        for (std::size_t t = 0; t < lengths.size(); ++t) {
            EXPECT_NEAR(drive.lengths[t], lengths[t], 2) << "track " << t + 1;
            EXPECT_EQ(drive.kinds[t], t == 0 ? "data" : "audio") << "track " << t + 1;
        }
    }
};

class PlayCdLayouts;

// A layout of the table: the files it makes in cd/, its cue sheet (where
// "@0", "@225" and "@375" stand for the positions of the data track's end
// and of 225 and 375 frames after it), and each track's length as DOS
// sees it (a pregap in the track before it).
struct Layout {
    const char* name;
    void (*make)(PlayCdLayouts&);
    std::string cue;
    std::vector<long> (*lengths)(long data_frames);
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class PlayCdLayouts : public PlayCdInDosbox, public ::testing::WithParamInterface<Layout> {
public:
    using PlayCdInDosbox::root;  // for the layouts' files
    void make_tones()
    {
        tone("tone3.raw", 3);
        tone("tone4.raw", 4, 660);
    }
    std::string cd(const std::string& name) const { return read(root / "cd" / name); }
    const std::string silence = std::string(2352 * 150, '\0');  // two seconds, a pregap
};

// Each layout with its music, as the game sees it without sound, as its
// installer sees it, and as the installed game does, on the same letter.
// The CD's directory holds no texts: the launcher reads the image's.
TEST_P(PlayCdLayouts, TheGameSeesItsTracksForEveryChoice)
{
    const Layout& layout = GetParam();
    layout.make(*this);
    std::string cue = layout.cue;
    for (long after : {0, 225, 375}) {
        std::string mark = "@" + std::to_string(after);
        if (std::size_t at = cue.find(mark); at != std::string::npos) {
            cue.replace(at, mark.size(), cue_msf(data_frames + after));
        }
    }
    write(root / "cd" / (std::string(layout.name) + ".cue"), cue);
    use_settings("install = INSTALL.BAT\ngame = C:\\CDINFO.COM C:\\GAME.TXT\nnosound =\ncdrom = " +
             std::string(layout.name) + ".cue\n");
    const std::vector<long> lengths = layout.lengths(data_frames);

    EXPECT_EQ(run_with_keys("P"), 0) << own_lines() << log();
    expect_cd("GAME.TXT", 'D', dos_label, lengths);
    fs::remove(drive_c / "GAME.TXT");

    EXPECT_EQ(run_with_keys("I"), 0) << own_lines() << log();
    expect_cd("INSTALL.TXT", 'D', dos_label, lengths);
    expect_cd("GAME.TXT", 'D', dos_label, lengths);
    EXPECT_EQ(read(drive_c / "BRUMVEL.DIR"), install_record("C:\\GAMES\\BRUMVEL"));
}

const Layout LAYOUTS[] = {
    {"OneBin",
     [](PlayCdLayouts& test) {
         test.make_tones();
         write(test.root / "cd/Game (Disc 1).bin",
                    raw_sectors(test.cd("GAME.ISO")) + test.cd("tone3.raw") + test.silence + test.cd("tone4.raw"));
     },
     "REM GENRE Game\r\nREM COMMENT \"ExactAudioCopy v1.0\"\r\nCATALOG 0000000000000\r\n"
     "TITLE \"A Game\"\r\nFILE \"Game (Disc 1).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
     "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    FLAGS DCP\r\n    ISRC ABCDE1234567\r\n"
     "    PREGAP 00:01:00\r\n    INDEX 01 @0\r\n  TRACK 03 AUDIO\r\n    INDEX 00 @225\r\n"
     "    INDEX 01 @375\r\n",
     [](long d) { return std::vector<long>{d + 75, 225 + 150, 300}; }},
    {"EveryFormat",
     [](PlayCdLayouts& test) {
         test.tone("Tracks/track02.wav", 3);
         test.tone("t3.flac", 4, 660);
         test.tone("t4.ogg", 3);
         test.tone("t5.mp3", 4, 660);
     },
     "FILE \"game.iso\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
     "FILE \"TRACKS\\TRACK02.WAV\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"
     "FILE \"t3.flac\" WAVE\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n"
     "FILE \"t4.ogg\" OGG\n TRACK 04 AUDIO\n  INDEX 01 00:00:00\n"
     "FILE \"t5.mp3\" MP3\n TRACK 05 AUDIO\n  INDEX 01 00:00:00\n",
     // the MP3 with its encoder's delay and padding
     [](long d) { return std::vector<long>{d, 225, 300, 225, 304}; }},
    {"OneFilePerTrack",
     [](PlayCdLayouts& test) {
         test.make_tones();
         write(test.root / "cd/Game (Track 1).bin", raw_sectors(test.cd("GAME.ISO")));
         write(test.root / "cd/Game (Track 2).bin", test.silence + test.cd("tone3.raw"));
         write(test.root / "cd/Game (Track 3).bin", test.silence + test.cd("tone4.raw"));
     },
     "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
     "FILE \"Game (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
     "    INDEX 01 00:02:00\nFILE \"Game (Track 3).bin\" BINARY\n  TRACK 03 AUDIO\n"
     "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     [](long d) { return std::vector<long>{d + 150, 225 + 150, 300}; }},
    {"RippedElsewhere",
     [](PlayCdLayouts& test) {
         test.make_tones();
         fs::rename(test.root / "cd/tone3.raw", test.root / "cd/Tracks/Track02.raw");
         fs::rename(test.root / "cd/tone4.raw", test.root / "cd/Tracks/track03.RAW");
     },
     "FILE \"D:\\Rips\\Game\\GAME.ISO\" BINARY\r\n TRACK 01 MODE1/2048\r\n  INDEX 01 00:00:00\r\n"
     "FILE \"D:\\Rips\\Game\\tracks\\TRACK02.RAW\" BINARY\r\n TRACK 02 AUDIO\r\n  INDEX 01 00:00:00\r\n"
     "FILE \"tracks\\track03.raw\" BINARY\r\n TRACK 03 AUDIO\r\n  INDEX 01 00:00:00\r\n",
     [](long d) { return std::vector<long>{d, 225, 300}; }},
};

INSTANTIATE_TEST_SUITE_P(Layouts, PlayCdLayouts, ::testing::ValuesIn(LAYOUTS),
                         [](const ::testing::TestParamInfo<Layout>& layout) { return std::string(layout.param.name); });

// Each fault of an image is named before the menu, with status 1 and the
// message alone, and nothing changed on drive C: the cue sheet, its line
// and what is wrong, after the settings' line that names it.
TEST_F(PlayCd, EveryFaultOfAnImageIsNamedBeforeTheMenu)
{
    const std::string cd = (root / "cd").string();
    const std::string data = "FILE \"GAME.ISO\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n";
    write(root / "cd/ZERO.BIN", std::string(40 * 2352, '\0'));
    write(root / "cd/t.raw", std::string(2352 * 300, '\0'));
    struct Case {
        std::string cdrom;  // the setting
        std::string cue;    // BAD.CUE's text
        std::string message;
    } cases[] = {
        {"BAD.CUE", data + "FILE \"Tracks\\02.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n",
         "brumvel-play.conf:4: " + cd + "/BAD.CUE:4: FILE Tracks\\02.bin: no file 02.bin (looked for in " + cd + ")"},
        {"BAD.CUE", "TRACK 01 MODE1/2048\n", "brumvel-play.conf:4: " + cd + "/BAD.CUE:1: TRACK before any FILE"},
        {"BAD.CUE", "FILE \"GAME.ISO\" BINARY\n TRACK 01 MODE2/2336\n  INDEX 01 00:00:00\n",
         "brumvel-play.conf:4: " + cd + "/BAD.CUE:2: track mode MODE2/2336: DOSBox mounts only AUDIO, MODE1/2048, "
         "MODE1/2352 and MODE2/2352"},
        {"BAD.CUE", std::string("\x7f" "ELF\x02\x01\x01", 7),
         "brumvel-play.conf:4: " + cd + "/BAD.CUE:1: a byte that is no text: this is no cue sheet"},
        {"BAD.CUE", data + "REM " + std::string(65536, 'x') + "\n",
         "brumvel-play.conf:4: " + cd + "/BAD.CUE is larger than 65536 bytes"},
        {"BAD.CUE", "FILE \"t.raw\" BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n",
         "brumvel-play.conf:4: " + cd + "/BAD.CUE:2: TRACK 01 is AUDIO: DOSBox mounts a CD whose first track holds "
         "its files"},
        {"BAD.CUE", "FILE \"ZERO.BIN\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n",
         "brumvel-play.conf:4: " + cd + "/BAD.CUE: " + cd + "/ZERO.BIN holds no ISO 9660 volume where its data "
         "track should be"},
        {"GAME.ISO, NONE.ISO", "", "brumvel-play.conf:4: cannot read " + cd + "/NONE.ISO: No such file or directory"},
        {"GAME.ISO,, BAD.CUE", "", "brumvel-play.conf:4: \"cdrom\" has an empty name between its commas"},
        {"BRUMVEL-PLAY.CONF", "", "brumvel-play.conf:4: " + cd + "/BRUMVEL-PLAY.CONF is not an ISO 9660 image"},
    };
    fs::copy_file(root / "cd/brumvel-play.conf", root / "cd/BRUMVEL-PLAY.CONF");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write(root / "cd/BAD.CUE", c.cue);
        use_settings("install = INSTALL.BAT\ngame = C:\\CDINFO.COM C:\\GAME.TXT\nnosound =\ncdrom = " + c.cdrom + "\n");
        PtyTerminal& t = start();
        EXPECT_EQ(t.wait_exit(), 1);
        EXPECT_EQ(own_lines(), "brumvel-play: " + c.message + "\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(drive_c), fs::directory_iterator()), 1)
            << "drive C was changed";
    }
    // An image given as the CD is named as it was given.
    PtyTerminal& t = start({"BAD.CUE"});
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_EQ(own_lines(), "brumvel-play: " + cd + "/BAD.CUE: no FILE with a TRACK: this is no cue sheet\n");
}

// The label that DOS sees: an image's own, whatever letter its drive
// takes; a directory's from cdlabel, else its name.
TEST_F(PlayCdInDosbox, TheLabelOfEachDriveAndEachDisc)
{
    game_cue();
    fs::create_directories(root / "My Game Disc");
    fs::create_directories(root / "taken");
    struct Case {
        const char* what;
        std::string cdrom, cdlabel;
        std::string taken;  // the table's letters besides C:
        char letter;
        std::string label;
        std::size_t tracks;
    } cases[] = {
        {"an image", "GAME.CUE", "", "", 'D', dos_label, 3},
        {"on a later letter", "GAME.CUE", "", "de", 'F', dos_label, 3},
        {"an image that cdlabel does not name", "GAME.CUE", "Other", "d", 'E', dos_label, 3},
        {"a directory by its name", "yes", "", "", 'D', "MY_GAME_.DIS", 1},
        {"by cdlabel, on a later letter", "yes", "Brumvel 2", "d", 'E', "BRUMVEL_.2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (char letter : std::string("defg")) {
            fs::remove(root / "prefix/dosdevices" / (std::string(1, letter) + ":"));
        }
        for (char letter : c.taken) {
            fs::create_directory_symlink(root / "taken", root / "prefix/dosdevices" / (std::string(1, letter) + ":"));
        }
        fs::path game = root / (c.cdrom == "yes" ? "My Game Disc" : "cd");
        write(game / "brumvel-play.conf", "install = INSTALL.BAT\ngame = C:\\CDINFO.COM C:\\GAME.TXT\nnosound =\n"
                                          "cdrom = " + c.cdrom + "\n" + (c.cdlabel.empty() ? "" : "cdlabel = " + c.cdlabel + "\n"));
        fs::remove(drive_c / "GAME.TXT");
        EXPECT_EQ(run_with_keys("P", {game.string()}), 0) << own_lines() << log();
        std::map<char, CdinfoDrive> drives = seen("GAME.TXT");
        ASSERT_EQ(drives.size(), 1u) << log();
        EXPECT_EQ(drives.begin()->first, c.letter);
        EXPECT_EQ(drives.begin()->second.label, c.label);
        EXPECT_EQ(drives.begin()->second.lengths.size(), c.tracks);
    }
}

// Several discs on one letter: the game sees disc 1, and the player is
// told, before DOSBox starts, how to change it.
TEST_F(PlayCdInDosbox, SeveralDiscsShowTheFirst)
{
    game_cue();
    data_track("DISC2.ISO", "DISC2");
    use_settings("install = INSTALL.BAT\ngame = C:\\CDINFO.COM C:\\GAME.TXT\nnosound =\ncdrom = GAME.CUE, DISC2.ISO\n");
    EXPECT_EQ(run_with_keys("P"), 0) << own_lines() << log();
    expect_cd("GAME.TXT", 'D', dos_label, game_cue_lengths());
    EXPECT_NE(own_lines().find("brumvel-play: the game's CD has 2 discs in drive D:, disc 1 first: Ctrl-F4 in "
                               "DOSBox's window changes the disc\n"),
              std::string::npos)
        << own_lines();
}

// Ctrl-F4 in DOSBox's window changes the disc, under an X server of the
// test's own: the installed game reports the CD, waits for a key, and
// reports it again.
TEST_F(PlayCdInDosbox, CtrlF4ChangesTheDisc)
{
    Xvfb xvfb("1024x768x24");
    if (std::string why = xvfb.why_no_keys(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    extra_environment = {"SDL_VIDEODRIVER=x11", "DISPLAY=" + xvfb.display()};
    game_cue();
    data_track("DISC2.ISO", "DISC2");
    use_settings("install = INSTALL.BAT\ngame = C:\\SWAP.BAT\ncdrom = GAME.CUE, DISC2.ISO\n");
    write(root / "drive_c/SWAP.BAT", "@C:\\CDINFO.COM C:\\ONE.TXT\r\n@PAUSE\r\n@C:\\CDINFO.COM C:\\TWO.TXT\r\n");
    fs::create_directories(drive_c / "GAMES/BRUMVEL");
    write(root / "drive_c/BRUMVEL.DIR", install_record("C:\\GAMES\\BRUMVEL"));
    PtyTerminal& t = start();
    ASSERT_TRUE(t.wait_for([&](const PtyTerminal&) { return fs::exists(drive_c / "ONE.TXT"); }, RUN_WAIT))
        << own_lines() << log();
    // DOSBox's window given the focus once it takes it (a window not yet
    // shown cannot), then the keys: Ctrl-F4, and one for the batch file's
    // pause once DOSBox has changed the disc.
    write(root / "keys.sh", "export DISPLAY=" + xvfb.display() + "\n"
                     "for i in $(seq 100); do\n"
                     "  window=$(xdotool search --name DOSBox 2>/dev/null | head -n 1)\n"
                     "  [ -n \"$window\" ] && xdotool windowfocus \"$window\" 2>/dev/null &&\n"
                     "    [ \"$(xdotool getwindowfocus)\" = \"$window\" ] && break\n"
                     "  sleep 0.1\n"
                     "done\n"
                     "xdotool key ctrl+F4 && sleep 0.5 && xdotool key space\n");
    EXPECT_EQ(std::system(("sh '" + (root / "keys.sh").string() + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_TRUE(t.wait_for([&](const PtyTerminal&) { return fs::exists(drive_c / "TWO.TXT"); }, RUN_WAIT))
        << log();
    EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << own_lines() << log();
    expect_cd("ONE.TXT", 'D', dos_label, game_cue_lengths());
    std::map<char, CdinfoDrive> two = seen("TWO.TXT");
    ASSERT_EQ(two.size(), 1u) << log();
    EXPECT_EQ(two['D'].label, "DISC2");
    EXPECT_EQ(two['D'].lengths.size(), 1u);
}

// The demo's CD image as the package installs it, read-only, for a player
// with no drive table: a game of its own, named by the CD's volume, with
// the drive table the command makes for it; installed from the image, the
// demo game plays its music from the CD, as DOSBox's sound, written by
// SDL's disk driver, shows: a tone, where the game makes none of its own.
TEST_F(PlayCdInDosbox, TheDemosCdPlaysItsMusic)
{
    fs::path demo = root / "usr/share/brumvel/demo-cd";
    install_read_only(DEMO_CD_DIRECTORY, demo);
    const fs::path home = use_fresh_account();
    extra_environment.insert(extra_environment.end(),
                             {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (root / "sound.raw").string()});
    EXPECT_EQ(run_with_keys("I", {(demo / "BRUMVEL.CUE").string()}), 0) << own_lines();
    const fs::path prefix = game_table(home / ".local/share/brumvel");
    EXPECT_EQ(prefix.filename().string().substr(0, 14), "cd_BRUMVEL_CD_");
    EXPECT_EQ(read(prefix / "game"), "cd:BRUMVEL_CD:" + std::to_string(fs::file_size(demo / "BRUMVEL.ISO")) + "\n");
    EXPECT_EQ(read(prefix / "drive_c/PLAYED.TXT"), "C:\\GAMES\\BRUMVEL\r\n\r\n");
    EXPECT_NE(own_lines().find("brumvel-play: decoded the music of " + (demo / "BRUMVEL.CUE").string() + " (1 file)"),
              std::string::npos)
        << own_lines();
    std::string samples = read(root / "sound.raw");
    int loudest = 0;
    for (std::size_t at = 0; at + 1 < samples.size(); at += 2) {
        auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(samples[at]) |
                                                static_cast<unsigned char>(samples[at + 1]) << 8);
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 1000) << samples.size() << " bytes of sound, none of the CD's music";
}

// The image as the CD: its settings are the publisher's beside it and the
// user's section that names the image; the launcher reads the texts copied
// out of the image, and the installer and the game see it.
TEST_F(PlayCdInDosbox, TheImageIsTheCd)
{
    game_cue();
    write(root / "config/brumvel/brumvel-play.conf", "[" + (root / "cd/GAME.CUE").string() + "]\n"
                                              "game = C:\\CDINFO.COM C:\\USER.TXT\n");
    fs::create_directories(root / "elsewhere");
    fs::create_symlink(root / "cd/GAME.CUE", root / "elsewhere/link.cue");
    PtyTerminal& t = start({(root / "elsewhere/link.cue").string()});
    ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
    t.send("R");
    EXPECT_TRUE(t.wait_for([](const PtyTerminal& p) { return p.screen_text().find(readme) != std::string::npos; }))
        << t.screen_text();
    t.send("\x1b");
    EXPECT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
    t.send("I");
    EXPECT_EQ(t.wait_exit(RUN_WAIT), 0) << own_lines() << log();
    expect_cd("INSTALL.TXT", 'D', dos_label, game_cue_lengths());
    expect_cd("USER.TXT", 'D', dos_label, game_cue_lengths());
    EXPECT_NE(own_lines().find("brumvel-play: decoded the music of " + (root / "cd/GAME.CUE").string()),
              std::string::npos)
        << own_lines();
}

// A directory that holds the image and neither text: the launcher reads
// the image's; one that holds a text of its own reads its own.
TEST_F(PlayCdInDosbox, TheTextsOfADirectoryWithAnImage)
{
    game_cue();
    use_settings("install = INSTALL.BAT\ngame = C:\\CDINFO.COM C:\\GAME.TXT\ncdrom = GAME.CUE\n");
    for (const std::string& shown : {readme, std::string("The directory's own readme.")}) {
        SCOPED_TRACE(shown);
        if (shown != readme) {
            write(root / "cd/ReadMe.Txt", shown + "\r\n");
        }
        PtyTerminal& t = start();
        ASSERT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
        t.send("R");
        EXPECT_TRUE(t.wait_for([&](const PtyTerminal& p) { return p.screen_text().find(shown) != std::string::npos; }))
            << t.screen_text();
        t.send("\x1b");
        EXPECT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
        t.send("E");
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

} // namespace
