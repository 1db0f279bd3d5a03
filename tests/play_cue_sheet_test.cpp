/*
 * Tests a cue sheet's way from text to a mountable disc: the parser turns text into files with
 * tracks, each FILE name is then matched with a file on the host, and a new sheet is composed for
 * DOSBox. The first tests work on strings alone and fix the composed text and the exact error
 * messages, line numbers included. The later ones build a directory tree and look names up in it.
 * A failure carries a status and a message, and the tests read these only once they know that the
 * call failed.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cue_sheet.h"
#include "scratch_directory.h"

namespace {

using namespace play;

// What DOSBox is given for a sheet, its files named 1.bin, 2.bin... (OGG
// for those the kinds say).
std::string composed(const std::string& text, const std::string& kinds = "")
{
    auto sheet = parse_cue_sheet(text, "GAME.CUE");
    if (!sheet) {
        // A parse failure comes back as text too, so a case that fails to parse shows its message
        // in the comparison.
        return "fails: " + sheet.failure().message.text();
    }
    std::vector<ComposedFile> files;
    for (std::size_t i = 0; i < sheet->files.size(); ++i) {
        // A file beyond the end of kinds is binary: "" makes every file a .bin, and "bbo" makes
        // only the third one an .ogg.
        bool ogg = i < kinds.size() && kinds[i] == 'o';
        // The kind comes from this list and not from the sheet, so a file that the sheet calls
        // WAVE or FLAC is still written out as BINARY here.
        files.push_back({std::to_string(i + 1) + (ogg ? ".ogg" : ".bin"), ogg ? TrackKind::OGG : TrackKind::BINARY});
    }
    return composed_cue_sheet(*sheet, files);
}

// The layouts that rippers write, each with what DOSBox 0.74 gets: the
// ripper's lines left out, positions kept, and the two forms of a pregap
// that DOSBox gets wrong rewritten.
TEST(PlayCueSheet, ComposesWhatDosboxPlaysRight)
{
    // In the second layout a pregap that begins its file at 00:00:00 moves by one frame, and INDEX
    // 01 moves with it: 00:02:00 becomes 00:02:01, and 00:01:74 becomes 00:02:00, as a second has
    // 75 frames. In the third, the INDEX 00 at 01:10:33 in the previous file is dropped, and track
    // 2's POSTGAP 00:01:00 becomes track 3's PREGAP. The byte order mark in the last is a literal
    // of its own, because the f of "file" would be read as one more hex digit of the escape.
    struct Case {
        const char* layout;
        std::string text;
        std::string kinds;
        std::string composed;
    } cases[] = {
        {"one BIN, the data track raw, with what rippers write around the tracks",
         "REM GENRE Game\r\nREM COMMENT \"ExactAudioCopy v1.0\"\r\nCATALOG 0000000000000\r\n"
         "PERFORMER \"Someone\"\r\nTITLE \"A Game\"\r\nFILE \"Game (Disc 1).bin\" BINARY\r\n"
         "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    FLAGS DCP PRE\r\n"
         "    ISRC ABCDE1234567\r\n    TITLE \"Song\"\r\n    SONGWRITER \"x\"\r\n    INDEX 00 00:02:25\r\n"
         "    INDEX 01 00:04:25\r\n  TRACK 03 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 01 00:05:25\r\n"
         "    INDEX 02 00:06:00\r\n",
         "",
         "FILE \"1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 00 00:02:25\n    INDEX 01 00:04:25\n  TRACK 03 AUDIO\n    PREGAP 00:02:00\n"
         "    INDEX 01 00:05:25\n"},
        {"one file per track, MODE1/2048, each pregap at the start of its track's file (one BIN per track)",
         "FILE \"GAME.ISO\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
         "FILE \"Track 02.bin\" BINARY\n TRACK 02 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n"
         "FILE \"Track 03.ogg\" OGG\n TRACK 03 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:01:74\n",
         "bbo",
         "FILE \"1.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
         "FILE \"2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:01\n    INDEX 01 00:02:01\n"
         "FILE \"3.ogg\" OGG\n  TRACK 03 AUDIO\n    INDEX 00 00:00:01\n    INDEX 01 00:02:00\n"},
        {"one file per track, each pregap at the end of the previous file, and a postgap",
         "FILE \"01.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
         "    INDEX 00 01:10:33\nFILE \"02.wav\" WAVE\n    INDEX 01 00:00:00\n    POSTGAP 00:01:00\n"
         "FILE \"03.flac\" FLAC\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n",
         "",
         "FILE \"1.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
         "FILE \"2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"3.bin\" BINARY\n  TRACK 03 AUDIO\n    PREGAP 00:01:00\n    INDEX 01 00:00:00\n"},
        {"lower case words, blanks and tabs, unquoted names, a byte order mark, old Mac line ends",
         "\xEF\xBB\xBF" "file game.bin binary\r\ttrack 1 mode1/2048\r\t\tindex 1 0:0:0\r"
         "FILE music.mp3 MP3\r  Track 02 Audio\r    Index 01 00:00:00\r",
         "",
         "FILE \"1.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
         "FILE \"2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(composed(c.text, c.kinds), c.composed);
    }
}

// The name is kept letter for letter, with its backslash and its case, since the lookup on the
// host needs it as written. The type is put in upper case, wave to WAVE, but is not corrected by
// the name: track02.OGG stays MP3.
TEST(PlayCueSheet, KeepsWhatTheFilesAreCalledAndTheirType)
{
    auto sheet = parse_cue_sheet("FILE \"tracks\\Track 02.bin\" wave\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                 "FILE track02.OGG MP3\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n",
                                 "x.cue");
    ASSERT_TRUE(sheet) << sheet.failure().message.text();
    // Stops the test here if the count is wrong, as the lines below index both files.
    ASSERT_EQ(sheet->files.size(), 2u);
    EXPECT_EQ(sheet->files[0].name, "tracks\\Track 02.bin");
    EXPECT_EQ(sheet->files[0].type, "WAVE");
    EXPECT_EQ(sheet->files[0].line, 1);
    EXPECT_EQ(sheet->files[1].name, "track02.OGG");
    EXPECT_EQ(sheet->files[1].type, "MP3");
    EXPECT_EQ(sheet->files[1].tracks[0].line, 5);
}

// Each fault, with the line it is on and what is wrong there.
TEST(PlayCueSheet, NamesTheLineOfEveryFault)
{
    const std::string data = "FILE \"GAME.BIN\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    // The text is a std::string because one case holds a NUL byte: its length is given as 28, 20
    // for the FILE line with its line end and 8 for the bytes after it. Times stop at 59 seconds
    // and 74 frames, hence the cases 00:60:00 and 00:00:75. A missing INDEX 01 is reported at the
    // TRACK line, whether the text ends, another TRACK follows or another FILE comes between.
    // Positions must not go back within a file even from one track to the next, as 00:09:00 and
    // then 00:08:00 shows.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "GAME.CUE: no FILE with a TRACK: this is no cue sheet"},
        {"REM only a comment\n", "GAME.CUE: no FILE with a TRACK: this is no cue sheet"},
        {"[Settings]\nkey = value\n", "GAME.CUE:1: [Settings] is no command of a cue sheet: this is no cue sheet"},
        {std::string("FILE \"A.BIN\" BINARY\n\x7F" "ELF\x02\x01\x01\x00", 28),
         "GAME.CUE:2: a byte that is no text: this is no cue sheet"},
        {data + "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\nDATAFILE \"x\"\n", "GAME.CUE:6: unknown command DATAFILE"},
        {"FILE \"GAME.BIN\n", "GAME.CUE:1: FILE: a quote that is not closed"},
        {"FILE \"GAME.BIN\"\n", "GAME.CUE:1: FILE: a name and a type, such as FILE \"GAME.BIN\" BINARY"},
        {"FILE A.BIN BINARY extra\n", "GAME.CUE:1: FILE: a name and a type, such as FILE \"GAME.BIN\" BINARY"},
        {"TRACK 01 AUDIO\n", "GAME.CUE:1: TRACK before any FILE"},
        {"FILE A.BIN BINARY\nINDEX 01 00:00:00\n", "GAME.CUE:2: INDEX before any TRACK"},
        {"FILE A.BIN BINARY\n TRACK 02 AUDIO\n", "GAME.CUE:2: TRACK 2 where track 1 comes: tracks are numbered 1, 2, 3..."},
        {data + " TRACK 03 AUDIO\n", "GAME.CUE:4: TRACK 3 where track 2 comes: tracks are numbered 1, 2, 3..."},
        {"FILE A.BIN BINARY\n TRACK 100 AUDIO\n",
         "GAME.CUE:2: TRACK: a number from 1 to 99 and a mode, such as TRACK 01 MODE1/2352"},
        {"FILE A.BIN BINARY\n TRACK 01 MODE2/2336\n",
         "GAME.CUE:2: track mode MODE2/2336: DOSBox mounts only AUDIO, MODE1/2048, MODE1/2352 and MODE2/2352"},
        {"FILE A.BIN BINARY\n TRACK 01 CDG\n",
         "GAME.CUE:2: track mode CDG: DOSBox mounts only AUDIO, MODE1/2048, MODE1/2352 and MODE2/2352"},
        {data + " TRACK 02 AUDIO\n  INDEX 01 00:0x:00\n",
         "GAME.CUE:5: INDEX: a number and a position mm:ss:ff, such as INDEX 01 00:02:00"},
        {data + " TRACK 02 AUDIO\n  INDEX 01 00:60:00\n",
         "GAME.CUE:5: INDEX: a number and a position mm:ss:ff, such as INDEX 01 00:02:00"},
        {data + " TRACK 02 AUDIO\n  INDEX 01 00:00:75\n",
         "GAME.CUE:5: INDEX: a number and a position mm:ss:ff, such as INDEX 01 00:02:00"},
        {data + " TRACK 02 AUDIO\n  INDEX 01\n",
         "GAME.CUE:5: INDEX: a number and a position mm:ss:ff, such as INDEX 01 00:02:00"},
        {data + " TRACK 02 AUDIO\n  PREGAP 2s\n",
         "GAME.CUE:5: PREGAP: a length mm:ss:ff, such as PREGAP 00:02:00"},
        {data + " TRACK 02 AUDIO\n  PREGAP 00:02:00\n  PREGAP 00:02:00\n", "GAME.CUE:6: a second PREGAP"},
        {data + " TRACK 02 AUDIO\n", "GAME.CUE:4: TRACK 2 has no INDEX 01"},
        {data + " TRACK 02 AUDIO\n TRACK 03 AUDIO\n  INDEX 01 00:09:00\n", "GAME.CUE:4: TRACK 2 has no INDEX 01"},
        {data + " TRACK 02 AUDIO\nFILE B.BIN BINARY\n TRACK 03 AUDIO\n", "GAME.CUE:4: TRACK 2 has no INDEX 01"},
        {data + " TRACK 02 AUDIO\n  INDEX 01 00:00:00\n  INDEX 01 00:00:10\n", "GAME.CUE:6: INDEX 1 after this track's INDEX 01"},
        {data + " TRACK 02 AUDIO\n  INDEX 02 00:03:00\n  INDEX 01 00:02:00\n", "GAME.CUE:5: INDEX 2 before INDEX 01"},
        {data + " TRACK 02 AUDIO\n  INDEX 00 00:02:00\n  INDEX 01 00:01:00\n",
         "GAME.CUE:6: INDEX 01 at 00:01:00 comes before an index before it"},
        {"FILE A.BIN BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:09:00\n TRACK 02 AUDIO\n  INDEX 00 00:08:00\n",
         "GAME.CUE:5: INDEX 00 at 00:08:00 comes before an index before it"},
        {data + "FILE B.BIN BINARY\n", "GAME.CUE:4: FILE B.BIN holds no track's INDEX 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto sheet = parse_cue_sheet(c.text, "GAME.CUE");
        // An ASSERT leaves the whole test, so the cases after a sheet that parses by mistake are
        // not run; the EXPECTs below let the loop go on.
        ASSERT_FALSE(sheet);
        EXPECT_EQ(sheet.failure().status, FAILED);
        EXPECT_EQ(sheet.failure().message.text(), c.message);
    }
}

// What the messages show of the file is escaped.
TEST(PlayCueSheet, EscapesWhatItShowsOfTheFile)
{
    auto sheet = parse_cue_sheet("FILE A BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n\xC3(\x1b]0;x\n", "G\x1b.CUE");
    ASSERT_FALSE(sheet);
    EXPECT_EQ(sheet.failure().message.text(), "G\\x1b.CUE:4: a byte that is no text: this is no cue sheet");
}

// Looks names up as a cue sheet in cd/ would. Each result is shortened to a path below the scratch
// directory, so that the cases can be written as plain relative paths.
class PlayCueFiles : public ::testing::Test {
protected:
    // The file that FILE name finds from the cue sheet in directory cd/,
    // below the scratch directory, or the message.
    std::string found(const std::string& name)
    {
        // The 7 stands for the line of the FILE command, and is why the messages expected below
        // begin with GAME.CUE:7.
        auto path = find_track_file("GAME.CUE", scratch.path("cd"), CueFile{name, "BINARY", 7, {}});
        if (!path) {
            return path.failure().message.text();
        }
        // Cuts off the scratch directory and the slash after it, which relies on the found path
        // starting with the scratch path just as it is spelled there.
        return path->substr(scratch.path().size() + 1);
    }

    // GoogleTest makes a new fixture object for each test, so every test gets a ScratchDirectory
    // constructed for it.
    ScratchDirectory scratch{"cue"};
};

// Names as they were written on another machine: in another case, with
// backslashes, with a drive, relative to the cue sheet's directory.
TEST_F(PlayCueFiles, FindsTheFileItsAuthorMeant)
{
    // The case of these names matters: the cases below ask for them in other spellings and expect
    // the spelling used here. other/ and top.bin lie outside cd/, to be reached by .. and by an
    // absolute path.
    for (const char* file : {"cd/Game.bin", "cd/Tracks/Track 02.ogg", "cd/subdir/x.bin", "other/y.bin", "top.bin"}) {
        scratch.write(file, "x");
    }
    // A name that does match, but a directory, which must give another message than a name that
    // matches nothing. create_directory makes one level only, so cd/ must exist by now.
    std::filesystem::create_directory(scratch.path("cd/empty"));
    // A path from another machine is tried by its tail: D:\Rips\Game\Tracks\TRACK 02.ogg is found
    // as Tracks/Track 02.ogg below cd/, and elsewhere\GAME.BIN by its last part alone. A .. stays
    // in the result, cd/../other/y.bin, so results are not normalized. When nothing matches, the
    // message gives the whole name as written and then only its last part as what was looked for.
    struct Case {
        std::string name;
        std::string found;
    } cases[] = {
        {"Game.bin", "cd/Game.bin"},
        {"GAME.BIN", "cd/Game.bin"},
        {"game.bin", "cd/Game.bin"},
        {"tracks\\track 02.OGG", "cd/Tracks/Track 02.ogg"},
        {"TRACKS/Track 02.ogg", "cd/Tracks/Track 02.ogg"},
        {".\\tracks\\\\track 02.ogg", "cd/Tracks/Track 02.ogg"},
        {"..\\other\\Y.BIN", "cd/../other/y.bin"},
        {"D:\\Rips\\Game\\GAME.BIN", "cd/Game.bin"},
        {"D:\\Rips\\Game\\Tracks\\TRACK 02.ogg", "cd/Tracks/Track 02.ogg"},
        {"/elsewhere/tracks/track 02.ogg", "cd/Tracks/Track 02.ogg"},
        {"\\Rips\\game.bin", "cd/Game.bin"},
        {"elsewhere\\GAME.BIN", "cd/Game.bin"},
        {"nothing.bin", "GAME.CUE:7: FILE nothing.bin: no file nothing.bin (looked for in " + scratch.path("cd") + ")"},
        {"tracks\\none.ogg",
         "GAME.CUE:7: FILE tracks\\none.ogg: no file none.ogg (looked for in " + scratch.path("cd") + ")"},
        {"empty", "GAME.CUE:7: FILE empty: " + scratch.path("cd/empty") + " is no regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(c.name), c.found);
    }
    // An absolute path that does exist here is followed outside cd/, again without regard to case:
    // TOP.BIN finds top.bin.
    std::string absolute = scratch.path("TOP.BIN");
    EXPECT_EQ(found(absolute), "top.bin");
}

// Two names that differ only in case need a host file system that tells them apart. An inexact
// name that fits both is refused rather than given to either, while a name that fits one of them
// exactly still finds it.
TEST_F(PlayCueFiles, RefusesANameThatTwoFilesMatch)
{
    scratch.write("cd/Game.bin", "x");
    scratch.write("cd/GAME.bin", "x");
    EXPECT_EQ(found("game.BIN"), "GAME.CUE:7: FILE game.BIN: more than one name differs from game.BIN only in case, in " +
                                    scratch.path("cd"));
    EXPECT_EQ(found("Game.bin"), "cd/Game.bin");
}

// Through a link to the cue sheet, its names are looked up where the cue
// sheet really is.
TEST_F(PlayCueFiles, ReadsADiscThroughALinkToItsCueSheet)
{
    // The sheet's spellings differ from those on disk on purpose, game.bin for GAME.BIN and
    // Tracks\02.OGG for tracks/02.ogg, so the lookup by case is tested through read_cue_disc too.
    scratch.write("cd/GAME.CUE", "FILE \"game.bin\" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n"
                                 "FILE \"Tracks\\02.OGG\" OGG\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
    scratch.write("cd/GAME.BIN", "x");
    scratch.write("cd/tracks/02.ogg", "x");
    std::filesystem::create_directory(scratch.path("links"));
    // links/ holds nothing but this link, so a lookup beside the link itself would find no track
    // file.
    std::filesystem::create_symlink(scratch.path("cd/GAME.CUE"), scratch.path("links/game.cue"));
    auto disc = read_cue_disc(scratch.path("links/game.cue"));
    ASSERT_TRUE(disc) << disc.failure().message.text();
    // The paths come in the order of the FILE lines, with the case they have on disk and below the
    // real cd/, not below links/.
    EXPECT_EQ(disc->paths, (std::vector<std::string>{scratch.path("cd/GAME.BIN"), scratch.path("cd/tracks/02.ogg")}));

    // One byte over the limit is enough to be refused, and for its size: blanks alone would
    // otherwise fail as no cue sheet.
    scratch.write("cd/BIG.CUE", std::string(CUE_SHEET_LIMIT + 1, ' '));
    auto big = read_cue_disc(scratch.path("cd/BIG.CUE"));
    ASSERT_FALSE(big);
    EXPECT_EQ(big.failure().message.text(), scratch.path("cd/BIG.CUE") + " is larger than 65536 bytes");
    std::filesystem::remove(scratch.path("cd/tracks/02.ogg"));
    auto missing = read_cue_disc(scratch.path("links/game.cue"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().message.text(), scratch.path("links/game.cue") + ":4: FILE Tracks\\02.OGG: no file 02.OGG (looked for in " +
                                                     scratch.path("cd") + ")");
}

} // namespace
