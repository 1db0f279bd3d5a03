/*
 * Tests what is read from a CD or its image: the volume label as DOS sees it, the CD device
 * mounted over a directory, and the launcher texts copied out of the data track. The first tests
 * are tables of strings. The others make a real image with genisoimage, wrap its sectors as a raw
 * BIN where needed, and read each layout through the same calls, which must give the same volume
 * and texts. A DataTrack tells those calls which file to read and how its sectors are laid out.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "disc_image.h"
#include "host_files.h"
#include "scratch_directory.h"

namespace {

using namespace play;

// Measured with DOSBox 0.74-3: what DOS is told of an image's label.
TEST(PlayDiscImage, LabelsAsDosSeesThem)
{
    // A dot goes in after eight characters: LONGLABEL11 gives LONGLABE.L11. Exactly eight get a
    // dot at the end, BRUMVEL1., while seven get none. With a dot of its own, ABCDEFGH.IJKL keeps
    // only three characters after it, and the dot that ends "A." is lost.
    struct Case {
        std::string identifier;
        std::string label;
    } cases[] = {
        {"LONGLABEL11", "LONGLABE.L11"}, {"BRUMVEL1", "BRUMVEL1."},   {"brumvel", "brumvel"},
        {"A.B", "A.B"},                  {"GAME_CD_1", "GAME_CD_.1"}, {"SEVEN77", "SEVEN77"},
        {"ABCDEFGH.IJKL", "ABCDEFGH.IJK"}, {"A.", "A"},              {"", ""},
        {"ABCDEFGHIJ.K", "ABCDEFGH.IJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(dos_volume_label(c.identifier), c.label);
    }
}

TEST(PlayDiscImage, LabelsADirectory)
{
    // The setting wins over the mounted label, and that over the directory's name. Letters go to
    // upper case, characters outside ASCII are dropped, blanks and signs such as . , ; + become
    // underscores, and the result is cut to 11: Monkey Island 2 (1991) gives MONKEY_ISLA. A name
    // with nothing left gives an empty label.
    struct Case {
        std::string setting, mounted, name;
        std::string label;
    } cases[] = {
        {"", "", "monkey2", "MONKEY2"},
        {"", "", "Monkey Island 2 (1991)", "MONKEY_ISLA"},
        {"", "", "dr\xC3\xAEve", "DRVE"},
        {"", "", "a.b,c;d+e=f[g]h", "A_B_C_D_E_F"},
        {"", "", "!#$%&'()-@^_`{}~", "!#$%&'()-@^"},
        {"", "GAME_DISC_1", "cdrom", "GAME_DISC_1"},
        {"", "Game Disc", "cdrom", "GAME_DISC"},
        {"DISC2", "GAME_DISC_1", "cdrom", "DISC2"},
        {"", "", "\xC3\xA9t\xC3\xA9", "T"},
        {"", "", "\xC3\xA9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + "|" + c.mounted + "|" + c.name);
        EXPECT_EQ(directory_cd_label(c.setting, c.mounted, c.name), c.label);
    }
}

TEST(PlayDiscImage, FindsTheCdUnderADirectory)
{
    // The fifth field is the mount point, with a blank written as \040; the type and the device
    // follow the lone dash. The tmpfs mounted inside cdrom0 hides the CD below it, so the
    // innermost mount must decide.
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 11:0 / /media/cdrom0 ro,nosuid shared:5 - iso9660 /dev/sr0 ro,uid=1000\n"
        "31 22 11:1 / /media/me/Game\\040Disc ro shared:6 - udf /dev/sr1 ro\n"
        "32 30 0:50 / /media/cdrom0/inner rw - tmpfs tmpfs rw\n"
        "33 22 7:0 / /mnt/loop ro master:2 - iso9660 /dev/loop0 ro\n";
    // /media/cdrom01 merely begins with the same letters as /media/cdrom0, so a match must end at
    // a whole path component.
    struct Case {
        std::string path, device;
    } cases[] = {
        {"/media/cdrom0", "/dev/sr0"},        {"/media/cdrom0/GAME", "/dev/sr0"},
        {"/media/cdrom01", ""},               {"/media/me/Game Disc/x", "/dev/sr1"},
        {"/media/cdrom0/inner/x", ""},        {"/home/me", ""},
        {"/mnt/loop", "/dev/loop0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(cd_device_of(mountinfo, c.path), c.device);
    }
    EXPECT_EQ(udev_label("Game\\x20Disc\\x2f1"), "Game Disc/1");
    // An escape needs two hex digits; one cut short stays as it is.
    EXPECT_EQ(udev_label("GAME_CD\\x2"), "GAME_CD\\x2");
    EXPECT_EQ(mounted_cd_label("/"), "") << "the root file system is no CD's";
}

// Images made at test time: an ISO 9660 image by genisoimage, and its
// sectors raw in a BIN with an audio track after them.
class PlayDiscData : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v genisoimage >/dev/null") != 0) {
            // A skip in SetUp keeps the test's body from running at all.
            GTEST_SKIP() << "genisoimage is not installed (Debian package genisoimage)";
        }
    }

    // An image of the files given, with that label and genisoimage's options.
    std::string image(const std::vector<std::pair<std::string, std::string>>& files, const std::string& label,
                      const std::string& options = "")
    {
        // Files of an earlier call would otherwise end up in this image too.
        std::filesystem::remove_all(scratch.path("files"));
        std::filesystem::create_directories(scratch.path("files"));
        for (const auto& [name, text] : files) {
            scratch.write("files/" + name, text);
        }
        std::string path = scratch.path("cd.iso");
        // The label and the paths stand in single quotes for the shell and so must not contain
        // one; the options are left unquoted so that they split into words.
        std::string command = "genisoimage -quiet " + options + " -V '" + label + "' -o '" + path + "' '" +
                              scratch.path("files") + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    // The image's sectors raw (sync, header, data, zeros for the error
    // codes), then a second of silence as an audio track.
    std::string raw(const std::string& iso, int mode)
    {
        std::string data = read_host_file(iso), bin;
        std::string header(16, '\0');
        // The sync pattern is a zero byte, ten of FF and another zero; the mode goes into the last
        // of the 16 bytes.
        header.replace(1, 10, 10, '\xFF');
        header[15] = static_cast<char>(mode);
        for (std::size_t at = 0; at < data.size(); at += 2048) {
            bin += header;
            bin += mode == 2 ? std::string(8, '\0') : "";
            // Both modes fill a raw sector of 2352 bytes: 16 + 2048 + 288, or 16 + 8 + 2048 + 280
            // with the subheader of mode 2.
            bin += data.substr(at, 2048) + std::string(mode == 2 ? 280 : 288, '\0');
        }
        bin += std::string(2352 * 75, '\0');
        std::string path = scratch.path("cd.bin");
        write_host_file(path, bin);
        return path;
    }

    ScratchDirectory scratch{"disc"};
};

TEST_F(PlayDiscData, ReadsTheLabelAndCopiesTheTextsFromEveryLayout)
{
    // 5000 bytes span three sectors of 2048, so in the raw BIN the copy must step over what lies
    // between the sectors' data. README.TXT.BAK begins like a launcher text but must not be
    // copied.
    const std::string iso = image({{"ReadMe.Txt", "the readme\r\n"}, {"BOOTDISK.TXT", std::string(5000, 'b')},
                                   {"GAME.EXE", "MZ"}, {"README.TXT.BAK", "no"}},
                                  "LONGLABEL11");
    const std::string bin = raw(iso, 1);
    CueDisc one_bin{{{CueFile{"cd.bin", "BINARY", 1, {CueTrack{1, TrackMode::MODE1_2352, 2}}}}}, {bin}};
    CueDisc iso_track{{{CueFile{"cd.iso", "BINARY", 1, {CueTrack{1, TrackMode::MODE1_2048, 2}}}}}, {iso}};
    for (const DataTrack& track : {iso_data_track(iso), cue_data_track(one_bin), cue_data_track(iso_track)}) {
        SCOPED_TRACE(track.path + " " + std::to_string(track.sector_size));
        auto volume = read_volume(track);
        ASSERT_TRUE(volume) << volume.failure().message.text();
        EXPECT_EQ(volume->identifier, "LONGLABEL11");
        EXPECT_EQ(volume->label, "LONGLABE.L11");
        // Even for the BIN the size is that of the ISO, so neither the raw sectors' extra bytes
        // nor the audio track count.
        EXPECT_EQ(volume->size, std::filesystem::file_size(iso));
        // Emptied for each layout, so that texts copied from the one before cannot make this one
        // pass.
        std::filesystem::remove_all(scratch.path("texts"));
        std::filesystem::create_directory(scratch.path("texts"));
        auto copied = copy_launcher_texts(track, scratch.path("texts"));
        ASSERT_TRUE(copied) << copied.failure().message.text();
        EXPECT_EQ(*copied, (std::vector<std::string>{"bootdisk.txt", "readme.txt"}));
        EXPECT_EQ(read_host_file(scratch.path("texts/readme.txt")), "the readme\r\n");
        EXPECT_EQ(read_host_file(scratch.path("texts/bootdisk.txt")), std::string(5000, 'b'));
    }
}

TEST_F(PlayDiscData, TakesNamesAsDosboxShowsThem)
{
    // Lower-case names, without versions; a name longer than eight before
    // its dot is cut to eight.
    const std::string iso = image({{"readme.txt", "lower"}, {"bootdisk_of_the_game.txt", "long"}}, "brumvel",
                                  "-allow-lowercase -omit-version-number -relaxed-filenames");
    std::filesystem::create_directory(scratch.path("texts"));
    auto copied = copy_launcher_texts(iso_data_track(raw(iso, 2)), scratch.path("texts"));
    ASSERT_FALSE(copied) << "a MODE2 BIN read as MODE1";
    // In a mode 2 sector the data begins at byte 24: 16 of sync and header, then 8 of subheader.
    DataTrack mode2{scratch.path("cd.bin"), 0, 2352, 24};
    copied = copy_launcher_texts(mode2, scratch.path("texts"));
    ASSERT_TRUE(copied) << copied.failure().message.text();
    EXPECT_EQ(*copied, (std::vector<std::string>{"bootdisk.txt", "readme.txt"}));
    EXPECT_EQ(read_host_file(scratch.path("texts/readme.txt")), "lower");
    EXPECT_EQ(read_host_file(scratch.path("texts/bootdisk.txt")), "long");
    auto volume = read_volume(mode2);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->label, "brumvel");
}

TEST_F(PlayDiscData, SaysWhyThereIsNoVolume)
{
    // This file ends just where sector 16, the first descriptor, would begin. The next one has
    // that sector, but only zeros in it; both must give the same message.
    scratch.write("short.iso", std::string(16 * 2048, '\0'));
    scratch.write("zeros.iso", std::string(20 * 2048, '\0'));
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {scratch.path("none.iso"), "cannot read " + scratch.path("none.iso") + ": No such file or directory"},
        {scratch.path("short.iso"), scratch.path("short.iso") + " holds no ISO 9660 volume where its data track should be"},
        {scratch.path("zeros.iso"), scratch.path("zeros.iso") + " holds no ISO 9660 volume where its data track should be"},
        {scratch.path(""), scratch.path("") + " is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto volume = read_volume(iso_data_track(c.path));
        ASSERT_FALSE(volume);
        EXPECT_EQ(volume.failure().message.text(), c.message);
    }
    // With no data track the answer is an empty path and not a failure, and a.bin need not exist
    // for it.
    CueDisc audio{{{CueFile{"a.bin", "BINARY", 1, {CueTrack{1, TrackMode::AUDIO, 2}}}}}, {"a.bin"}};
    EXPECT_EQ(cue_data_track(audio).path, "");
}

} // namespace
