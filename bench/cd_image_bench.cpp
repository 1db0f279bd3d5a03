// A CD image's check before the menu, and the decoding of its music.
//
// The check: a 99-track cue sheet read, parsed, its files found and
// looked at (their first bytes, the cache's names), for one BIN per track,
// one Ogg Vorbis file per track, and one WAVE file per track already in
// the cache. Goal: under 1 ms each.
//
// The decoding: 30 s of music-like sound (chords of six tones, beating,
// with a little noise: a pure tone would flatter the compressed forms) in
// each source form, decoded into raw CD audio; beside it, what the other
// choice would cost: the raw sound encoded as Ogg Vorbis at libsndfile's
// default quality. "x_real_time" is seconds of sound per second on one
// core; "bytes_per_second" of sound the form takes. Goal: 100x real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <sndfile.h>

#include "audio_tracks.h"
#include "cue_sheet.h"

namespace {

namespace fs = std::filesystem;

constexpr int SECONDS = 30;
constexpr int RATE = 44100;

// The benchmarks' files, removed when the program ends.
struct BenchDirectory {
    BenchDirectory() { fs::create_directories(path + "/cache"); }
    ~BenchDirectory() { fs::remove_all(path); }
    std::string path = "/tmp/brumvel-cd-bench-" + std::to_string(getpid());
};

const std::string& bench_directory()
{
    static const BenchDirectory directory;
    return directory.path;
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<short> music(int rate, int channels)
{
    std::mt19937 random(28);
    std::normal_distribution<double> noise(0, 300);
    std::vector<short> samples;
    const double tones[] = {220, 277.2, 329.6, 440, 554.4, 659.3};
    for (long f = 0; f < static_cast<long>(rate) * SECONDS; ++f) {
        double t = static_cast<double>(f) / rate;
        for (int c = 0; c < channels; ++c) {
            double value = noise(random);
            for (double tone : tones) {
                value += 3000 * std::sin(2 * M_PI * (tone + c * 0.7) * t) * (0.6 + 0.4 * std::sin(2 * M_PI * t / 3));
            }
            samples.push_back(static_cast<short>(std::clamp(value, -32768.0, 32767.0)));
        }
    }
    return samples;
}

std::string sound_file(const std::string& name, int format, int rate, int channels)
{
    std::string path = bench_directory() + "/" + name;
    if (!fs::exists(path)) {
        std::vector<short> samples = music(rate, channels);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
        sf_writef_short(sound, samples.data(), static_cast<sf_count_t>(samples.size()) / channels);
        sf_close(sound);
    }
    return path;
}

// A 99-track disc: a data track, then 98 files of the type, each a frame
// of its form's bytes.
std::string disc_of(const std::string& type, const std::string& extension, const std::string& bytes)
{
    std::string directory = bench_directory() + "/" + type;
    fs::create_directories(directory);
    std::string cue = "REM COMMENT \"a ripper\"\nFILE \"GAME.ISO\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n";
    write_text(directory + "/GAME.ISO", std::string(2048 * 100, '\0'));
    for (int track = 2; track <= 99; ++track) {
        char name[32];
        std::snprintf(name, sizeof name, "Track %02d.%s", track, extension.c_str());
        write_text(directory + "/" + name, bytes);
        char number[8];
        std::snprintf(number, sizeof number, "%02d", track);
        cue += "FILE \"" + std::string(name) + "\" " + type + "\n  TRACK " + number +
               " AUDIO\n    FLAGS DCP\n    INDEX 00 00:00:00\n    INDEX 01 00:00:01\n";
    }
    write_text(directory + "/GAME.CUE", cue);
    return directory + "/GAME.CUE";
}

void check(benchmark::State& state, const std::string& cue)
{
    for (auto _ : state) {
        auto disc = play::read_cue_disc(cue);
        auto files = play::check_track_files(cue, *disc, bench_directory() + "/cache");
        benchmark::DoNotOptimize(files);
    }
}

void BM_CheckCueBinary(benchmark::State& state) { check(state, disc_of("BINARY", "bin", std::string(2352 * 2, '\0'))); }
BENCHMARK(BM_CheckCueBinary)->Unit(benchmark::kMicrosecond);

void BM_CheckCueOgg(benchmark::State& state)
{
    std::string head = std::string("OggS") + std::string(24, '\0') + "\x01vorbis" + std::string(4000, '\0');
    check(state, disc_of("OGG", "ogg", head));
}
BENCHMARK(BM_CheckCueOgg)->Unit(benchmark::kMicrosecond);

// Every WAVE file's decoding already in the cache, as on a second run.
void BM_CheckCueWaveCached(benchmark::State& state)
{
    std::string cue = disc_of("WAVE", "wav", std::string("RIFF\x24\x00\x00\x00WAVE", 12) + std::string(4000, '\0'));
    auto disc = play::read_cue_disc(cue);
    auto files = play::check_track_files(cue, *disc, bench_directory() + "/cache");
    for (const play::TrackFile& file : *files) {
        if (!file.decoded.empty()) {
            write_text(file.decoded, std::string(2352, '\0'));
        }
    }
    check(state, cue);
}
BENCHMARK(BM_CheckCueWaveCached)->Unit(benchmark::kMicrosecond);

void decode(benchmark::State& state, const std::string& source)
{
    std::string out = bench_directory() + "/decoded.raw";
    long frames = 0;
    for (auto _ : state) {
        fs::remove(out);
        auto decoded = play::decode_track(source, play::TrackContent::ENCODED, out, [](double) {}, frames);
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["x_real_time"] = benchmark::Counter(SECONDS, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_second"] = static_cast<double>(fs::file_size(out)) / SECONDS;
}

void BM_DecodeFlac(benchmark::State& state) { decode(state, sound_file("m.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, RATE, 2)); }
BENCHMARK(BM_DecodeFlac)->Unit(benchmark::kMillisecond);
void BM_DecodeWave(benchmark::State& state) { decode(state, sound_file("m.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, RATE, 2)); }
BENCHMARK(BM_DecodeWave)->Unit(benchmark::kMillisecond);
void BM_DecodeMp3(benchmark::State& state)
{
    decode(state, sound_file("m.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, RATE, 2));
}
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);
void BM_DecodeOpus48k(benchmark::State& state) { decode(state, sound_file("m.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2)); }
BENCHMARK(BM_DecodeOpus48k)->Unit(benchmark::kMillisecond);
void BM_DecodeWave22kMono(benchmark::State& state)
{
    decode(state, sound_file("m22.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1));
}
BENCHMARK(BM_DecodeWave22kMono)->Unit(benchmark::kMillisecond);

// The other choice: the decoded sound kept as Ogg Vorbis instead of raw.
void BM_EncodeVorbisInstead(benchmark::State& state)
{
    std::vector<short> samples = music(RATE, 2);
    std::string out = bench_directory() + "/encoded.ogg";
    for (auto _ : state) {
        SF_INFO info{};
        info.samplerate = RATE;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* sound = sf_open(out.c_str(), SFM_WRITE, &info);
        for (std::size_t at = 0; at < samples.size(); at += 8192) {
            sf_count_t frames = static_cast<sf_count_t>(std::min<std::size_t>(8192, samples.size() - at)) / 2;
            sf_writef_short(sound, samples.data() + at, frames);
        }
        sf_close(sound);
    }
    state.counters["x_real_time"] = benchmark::Counter(SECONDS, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_second"] = static_cast<double>(fs::file_size(out)) / SECONDS;
}
BENCHMARK(BM_EncodeVorbisInstead)->Unit(benchmark::kMillisecond);

} // namespace
