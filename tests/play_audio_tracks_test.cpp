/*
 * Checks how a cue sheet's files become CD audio: telling their content by the first bytes,
 * decoding to 16-bit stereo at 44.1 kHz, caching the result, and falling back to silence. Inputs
 * are made at run time in a scratch directory, and outputs are read back as samples, sizes or
 * messages. The cache tests go through two steps in order: check_track_files looks at a disc's
 * files, then give_track_files decodes what is needed and says which path or silence stands for
 * each. Lengths are mostly in CD frames: 588 samples a channel, 2352 bytes, 75 to the second.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "audio_tracks.h"
#include "host_files.h"
#include "scratch_directory.h"

namespace {

using namespace play;
using namespace std::string_literals;

// A sound file of that format: frames of a rising ramp on the left, a
// falling one on the right (one channel: the left one).
std::vector<short> write_sound(const std::string& path, int format, int rate, int channels, int frames)
{
    std::vector<short> samples;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Both ramps wrap within -10000 to 10000, so the cast to short loses nothing. Every
            // channel after the first gets the falling ramp: frame 1 of a four-channel file is
            // -9993, 9997, 9997, 9997.
            samples.push_back(static_cast<short>(c == 0 ? (f * 7) % 20000 - 10000 : 10000 - (f * 3) % 20000));
        }
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return one. With no handle to ask, sf_strerror(nullptr) gives the error of the failed open.
    EXPECT_NE(sound, nullptr) << sf_strerror(nullptr);
    if (sound != nullptr) {
        // The count is in frames, so libsndfile reads frames * channels shorts from the vector.
        sf_writef_short(sound, samples.data(), frames);
        sf_close(sound);
    }
    return samples;
}

// Reads a raw file back as 16-bit samples, low byte first, whatever the host's own byte order. An
// odd last byte would be dropped by the division.
std::vector<short> samples_of(const std::string& raw)
{
    std::string bytes = read_host_file(raw);
    std::vector<short> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The casts to unsigned char stop a byte of 0x80 or more from extending its sign over the
        // other half. The bytes 34 12 give 0x1234.
        samples[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

TEST(PlayAudioTracks, TellsTheContentByTheFirstBytes)
{
    // An Ogg page with one segment has a 28-byte header, here the 4 letters and 24 zeros, so the
    // codec's own mark starts at byte 28.
    const std::string vorbis = std::string("OggS") + std::string(24, '\0') + "\x01vorbis";
    const std::string opus = std::string("OggS") + std::string(24, '\0') + "OpusHead";
    // The s suffix keeps a literal's full length; without it the string would end at the first
    // zero byte. Known first bytes win over the cue sheet's type word: RIFF under BINARY is
    // ENCODED, and Vorbis under MP3 is OGG_VORBIS. The type word decides where the bytes tell
    // nothing, as for the empty FLAC head. "AIFF" is a literal of its own because its A would
    // otherwise be read as part of the hex escape before it.
    struct Case {
        std::string type;
        std::string head;
        TrackContent content;
    } cases[] = {
        {"BINARY", std::string(36, '\0'), TrackContent::RAW},
        {"BINARY", "\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00"s, TrackContent::RAW},  // raw sectors
        {"BINARY", "RIFF\x24\x00\x00\x00WAVEfmt "s, TrackContent::ENCODED},
        {"WAVE", "RIFF\x24\x00\x00\x00WAVEfmt "s, TrackContent::ENCODED},
        {"WAVE", "RIFF"s, TrackContent::ENCODED},  // the type word, when the header is cut short
        {"MP3", vorbis, TrackContent::OGG_VORBIS},
        {"OGG", vorbis, TrackContent::OGG_VORBIS},
        {"OGG", opus, TrackContent::ENCODED},
        {"BINARY", "fLaC\x00\x00\x00\x22"s, TrackContent::ENCODED},
        {"BINARY", "ID3\x04\x00"s, TrackContent::ENCODED},
        {"AIFF", "FORM\x00\x00\x00\x00" "AIFF"s, TrackContent::ENCODED},
        {"MP3", "\xFF\xFB\x90\x00"s, TrackContent::ENCODED},
        {"MOTOROLA", std::string(36, '\x01'), TrackContent::MOTOROLA},
        {"FLAC", ""s, TrackContent::ENCODED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.head);
        EXPECT_EQ(track_content(c.type, c.head), c.content);
    }
}

// googletest builds the fixture anew for each test, so each starts with its own scratch directory.
class PlayAudioDecoding : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.path(name); }

    // The source decoded, its samples; frames is what the call said.
    std::vector<short> decode(const std::string& source, TrackContent content, long& frames)
    {
        // Without this, a decode that fails could leave the output of an earlier call in the same
        // test to be read as its own.
        std::filesystem::remove(path("out.raw"));
        long known = 0;
        auto decoded = decode_track(source, content, path("out.raw"), [](double) {}, known);
        EXPECT_TRUE(decoded) << decoded.failure().message.text();
        // No decoding has -1 frames, so a failure also shows in the caller's comparison of
        // lengths.
        frames = decoded ? *decoded : -1;
        return samples_of(path("out.raw"));
    }

    ScratchDirectory scratch{"audio"};
};

// Lossless sources come out sample for sample, padded with silence to a
// whole CD frame (588 samples a channel).
TEST_F(PlayAudioDecoding, DecodesLosslessSourcesExactly)
{
    for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                       SF_FORMAT_AIFF | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_24}) {
        SCOPED_TRACE(format);
        // The name has no extension, so the decoder has to find the format from the content.
        std::vector<short> samples = write_sound(path("in"), format, 44100, 2, 1000);
        long frames;
        std::vector<short> decoded = decode(path("in"), TrackContent::ENCODED, frames);
        // 1000 samples a channel fill one CD frame of 588 and part of a second, so the length
        // rounds up to 2.
        EXPECT_EQ(frames, 2);
        ASSERT_EQ(decoded.size(), 2u * 588 * 2);
        EXPECT_EQ(std::vector<short>(decoded.begin(), decoded.begin() + 2000), samples);
        // Two CD frames hold 2352 samples over both channels; the source gave 2000, which leaves
        // 352 of padding.
        EXPECT_EQ(std::vector<short>(decoded.begin() + 2000, decoded.end()), std::vector<short>(352, 0));
    }
}

TEST_F(PlayAudioDecoding, MakesEverySourceCdAudio)
{
    long frames;
    // One channel: the same on both.
    std::vector<short> mono = write_sound(path("mono.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 588);
    std::vector<short> decoded = decode(path("mono.wav"), TrackContent::ENCODED, frames);
    // This has to stop the test on failure, since the loop below indexes by the source's length.
    ASSERT_EQ(decoded.size(), 588u * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        ASSERT_EQ(decoded[2 * i], mono[i]);
        ASSERT_EQ(decoded[2 * i + 1], mono[i]);
    }
    // Four channels: the first two.
    std::vector<short> four = write_sound(path("four.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 4, 588);
    decoded = decode(path("four.wav"), TrackContent::ENCODED, frames);
    ASSERT_EQ(decoded.size(), 588u * 2);
    // Index 2 is the left sample of the second frame, which in a source of four channels is at
    // index 4: -9993, with 9997 on the right.
    EXPECT_EQ(decoded[2], four[4]);
    EXPECT_EQ(decoded[3], four[5]);
    // The other byte order, as a cue sheet's MOTOROLA file holds it.
    write_host_file(path("motorola.bin"), std::string("\x12\x34\xAB\xCD", 4) + std::string(2348, '\0'));
    // The file is 4 + 2348 = 2352 bytes, exactly one CD frame, so no padding is involved.
    decoded = decode(path("motorola.bin"), TrackContent::MOTOROLA, frames);
    ASSERT_EQ(decoded.size(), 1176u);
    EXPECT_EQ(decoded[0], 0x1234);
    // As a short this sample is -21555, which would not equal the int 0xABCD; the cast compares
    // the bits.
    EXPECT_EQ(static_cast<unsigned short>(decoded[1]), 0xABCD);
    // Another rate, and lossy codecs: the length at 44.1 kHz, within a frame.
    struct Case {
        int format;
        int rate;
        // The expected length in CD frames: two seconds are 150 whatever the source's rate.
        long frames;
    } cases[] = {
        {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 150},
        {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 150},
        {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 150},
        {SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 150},
        {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // rate * 2 frames last two seconds at any rate, for example 44100 frames at 22050 Hz.
        write_sound(path("lossy"), c.format, c.rate, 2, c.rate * 2);
        decoded = decode(path("lossy"), TrackContent::ENCODED, frames);
        EXPECT_NEAR(frames, c.frames, 1);
        // A CD frame is 588 samples on each of two channels, 1176 in all; the output must be whole
        // frames even where a codec changes the length a little.
        EXPECT_EQ(decoded.size(), static_cast<std::size_t>(frames) * 1176);
    }
}

TEST_F(PlayAudioDecoding, LeavesNothingWhenItCannotDecode)
{
    write_host_file(path("broken.wav"), "RIFF\x24\x00\x00\x00WAVEnothing else");
    // Starts at a value the call must overwrite, so the 0 expected below shows that it was set.
    long frames = -1;
    auto decoded = decode_track(path("broken.wav"), TrackContent::ENCODED, path("out.raw"), [](double) {}, frames);
    ASSERT_FALSE(decoded);
    // rfind with position 0 tests for a prefix; the codec library's own reason follows and is not
    // pinned down.
    EXPECT_EQ(decoded.failure().message.text().rfind("cannot decode " + path("broken.wav") + ": ", 0), 0u)
        << decoded.failure().message.text();
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(std::filesystem::exists(path("out.raw")));
    // The source is the one entry left, so no partly written file under another name remains
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), std::filesystem::directory_iterator()), 1);

    write_sound(path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 588 * 3);
    // The source is sound but the output's directory does not exist. The length is still reported,
    // so silence of the right length can take the track's place.
    decoded = decode_track(path("in.wav"), TrackContent::ENCODED, path("nowhere/out.raw"), [](double) {}, frames);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.failure().message.text(), "cannot write in " + path("nowhere") + ": No such file or directory");
    EXPECT_EQ(frames, 3) << "the length its header told";
}

TEST_F(PlayAudioDecoding, SilenceTakesNoRoom)
{
    ASSERT_TRUE(write_silence(path("silence.bin"), 45000));
    struct stat status;
    ASSERT_EQ(stat(path("silence.bin").c_str(), &status), 0);
    // 45000 frames are ten minutes, about 106 MB by the file's apparent size.
    EXPECT_EQ(status.st_size, 45000L * 2352);
    // st_blocks counts units of 512 bytes on Linux, so less than 4 KiB may be in use. This needs a
    // file system that supports sparse files.
    EXPECT_LT(status.st_blocks, 8);
}

// Adds discs built in memory, without parsing a sheet, and a cache path. The cache directory is
// not created here; the tests that decode into it create it first.
class PlayTrackFiles : public PlayAudioDecoding {
protected:
    // A disc of a data track and the files given, each one track.
    CueDisc disc(const std::vector<std::pair<std::string, std::string>>& files)
    {
        CueDisc disc;
        disc.sheet.files.push_back(CueFile{"GAME.ISO", "BINARY", 1, {CueTrack{1, TrackMode::MODE1_2048, 2}}});
        disc.paths.push_back(path("GAME.ISO"));
        write_host_file(path("GAME.ISO"), std::string(2048 * 20, '\0'));
        int line = 4;
        for (const auto& [name, type] : files) {
            // paths already holds the data file, so the first file given becomes track 2.
            // sheet.files and paths must grow together, as the same index means the same file in
            // both.
            CueTrack track{static_cast<int>(disc.paths.size()) + 1, TrackMode::AUDIO, line + 1};
            disc.sheet.files.push_back(CueFile{name, type, line, {track}});
            disc.paths.push_back(path(name));
            line += 3;
        }
        return disc;
    }

    const std::string cache = path("cache");
};

// A run decodes what is not cached and says so once; the next finds it all
// in the cache without decoding; a changed source is decoded again, and its
// older decoding goes.
TEST_F(PlayTrackFiles, DecodesOnceAndTakesTheCacheAfter)
{
    std::filesystem::create_directory(cache);
    write_sound(path("02.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 588 * 10);
    write_sound(path("03.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 588 * 20);
    write_sound(path("04.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 588 * 20);
    write_host_file(path("05.bin"), std::string(2352 * 5, '\0'));
    CueDisc game = disc({{"02.wav", "WAVE"}, {"03.flac", "WAVE"}, {"04.ogg", "MP3"}, {"05.bin", "BINARY"}});

    auto files = check_track_files("GAME.CUE", game, cache);
    ASSERT_TRUE(files) << files.failure().message.text();
    ASSERT_EQ(files->size(), 5u);
    EXPECT_FALSE((*files)[1].cached);
    ::testing::internal::CaptureStderr();
    std::vector<GivenFile> given = give_track_files("GAME.CUE", *files);
    std::string told = ::testing::internal::GetCapturedStderr();
    // Two files, not four: the Ogg Vorbis file and the raw one are handed on as they are, as the
    // paths and kinds below show.
    EXPECT_EQ(told.rfind("brumvel-play: decoded the music of GAME.CUE (2 files) in ", 0), 0u) << told;
    ASSERT_EQ(given.size(), 5u);
    EXPECT_EQ(given[0].path, path("GAME.ISO"));
    // The check has already settled where the decoding will be, before anything is decoded.
    EXPECT_EQ(given[1].path, (*files)[1].decoded);
    EXPECT_EQ(given[1].path.rfind(cache + "/", 0), 0u);
    EXPECT_EQ(std::filesystem::file_size(given[1].path), 10u * 2352);
    EXPECT_EQ(std::filesystem::file_size(given[2].path), 20u * 2352);
    EXPECT_EQ(given[3].path, path("04.ogg"));
    EXPECT_EQ(given[3].kind, TrackKind::OGG);
    EXPECT_EQ(given[4].path, path("05.bin"));
    EXPECT_EQ(given[4].kind, TrackKind::BINARY);

    files = check_track_files("GAME.CUE", game, cache);
    ASSERT_TRUE(files);
    EXPECT_TRUE((*files)[1].cached && (*files)[2].cached);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(give_track_files("GAME.CUE", *files)[1].path, given[1].path);
    // Silence on stderr shows that nothing was decoded this time.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // One CD frame longer than before, so both the source's size and its content differ.
    write_sound(path("02.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 588 * 11);
    files = check_track_files("GAME.CUE", game, cache);
    ASSERT_TRUE(files);
    EXPECT_FALSE((*files)[1].cached);
    EXPECT_TRUE((*files)[2].cached);
    ::testing::internal::CaptureStderr();
    std::string again = give_track_files("GAME.CUE", *files)[1].path;
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(again, given[1].path);
    EXPECT_EQ(std::filesystem::file_size(again), 11u * 2352);
    EXPECT_FALSE(std::filesystem::exists(given[1].path));
    // The new decoding of 02.wav and the untouched one of 03.flac.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), std::filesystem::directory_iterator()), 2);
}

// What cannot be decoded or kept plays as silence of its length, and the
// user is told why.
TEST_F(PlayTrackFiles, GivesSilenceForWhatItCannotDecodeOrKeep)
{
    std::filesystem::create_directory(cache);
    write_host_file(path("02.wav"), "RIFF\x24\x00\x00\x00WAVEnothing else");
    write_sound(path("03.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 588 * 30);
    CueDisc game = disc({{"02.wav", "WAVE"}, {"03.wav", "WAVE"}});
    // files[0] is the data track, so this is 02.wav. Its length cannot be read, so the silence is
    // reckoned from where its last track starts, here one second in.
    game.sheet.files[1].tracks[0].index1 = 75;

    auto files = check_track_files("GAME.CUE", game, cache);
    ASSERT_TRUE(files);
    ::testing::internal::CaptureStderr();
    std::vector<GivenFile> given = give_track_files("GAME.CUE", *files);
    std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("brumvel-play: cannot decode " + path("02.wav") + ": "), std::string::npos) << told;
    EXPECT_NE(told.find("; its tracks play as silence\n"), std::string::npos) << told;
    EXPECT_EQ(given[1].path, "");
    EXPECT_EQ(given[1].silence, 75 + 300) << "its last track's start and 4 seconds";
    EXPECT_EQ(given[2].silence, 0);

    // A Failure in place of the cache path: 03.wav can be decoded, but there is nowhere to keep
    // it, so it turns silent too.
    files = check_track_files("GAME.CUE", game, Failure{FAILED, Message("HOME is not set")});
    ASSERT_TRUE(files);
    ::testing::internal::CaptureStderr();
    given = give_track_files("GAME.CUE", *files);
    told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("brumvel-play: cannot keep the decoded music: HOME is not set; its tracks play as silence\n"),
              std::string::npos)
        << told;
    EXPECT_EQ(given[2].path, "");
    EXPECT_EQ(given[2].silence, 30) << "the length its header tells";
}

TEST_F(PlayTrackFiles, RefusesFilesThatCannotHoldTheirTracks)
{
    write_sound(path("data.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 588);
    write_host_file(path("short.bin"), std::string(2352 * 5, '\0'));
    struct Case {
        CueDisc disc;
        std::string message;
    } cases[] = {
        {disc({{"missing.bin", "BINARY"}}),
         "GAME.CUE:4: FILE missing.bin: cannot read " + path("missing.bin") + ": No such file or directory"},
        {disc({{"short.bin", "BINARY"}}), ""},
        {disc({{"short.bin", "BINARY"}}), "GAME.CUE:4: FILE short.bin: TRACK 2 starts past the end of " + path("short.bin")},
        {disc({{"data.wav", "BINARY"}}), "GAME.CUE:4: FILE data.wav: it holds a data track, but is a sound file"},
    };
    // The file holds frames 0 to 4, so a start at 5 is the first one refused; the same file with
    // its start unchanged passes in the case before.
    cases[2].disc.sheet.files[1].tracks[0].index1 = 5;
    cases[3].disc.sheet.files[1].tracks[0].mode = TrackMode::MODE1_2352;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto files = check_track_files("GAME.CUE", c.disc, cache);
        // A successful check counts as an empty message, so one comparison serves both outcomes.
        EXPECT_EQ(files ? "" : files.failure().message.text(), c.message);
    }
}

} // namespace
