/*
 * Finds out what the files named by a cue sheet hold and turns those that cannot be handed on as
 * they are into raw CD audio in a cache directory. check_track_files classifies the files and
 * looks for a finished decoding where one is needed; give_track_files then passes on raw, Ogg
 * Vorbis and cached files and calls decode_track for the rest. There, samples flow from libsndfile
 * through CdAudio, which makes them 44.1 kHz stereo, into a WholeFile. A decoding is named after
 * its source's identity, so a changed source misses the cache. What cannot be decoded becomes
 * silence.
 */
#include "audio_tracks.h"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "regular_file.h"
#include "settings.h"
#include "user_directories.h"
#include "whole_file.h"

namespace play {

namespace {

constexpr int CD_RATE = 44100;
constexpr long CD_FRAME_SAMPLES = RAW_FRAME_BYTES / 4;  // stereo 16-bit
constexpr long SHORTEST_TRACK = 4 * FRAMES_PER_SECOND;  // as the Red Book allows
constexpr sf_count_t BLOCK = 4096;                      // frames decoded at a time

bool starts_with_at(std::string_view bytes, std::size_t offset, std::string_view magic)
{
    // The size is compared first because substr throws when the offset lies past the end, as it
    // can with a very short file.
    return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

// The name's part that is the same for every version of one source file.
std::string source_prefix(const FileIdentity& source)
{
    // Two 64-bit numbers take at most 32 hexadecimal digits, so with two dashes and the final zero
    // at most 35 bytes are used.
    char text[48];
    std::snprintf(text, sizeof text, "%llx-%llx-", static_cast<unsigned long long>(source.device),
                  static_cast<unsigned long long>(source.inode));
    return text;
}

// Device and inode say which file it is, size and modification time which version of it. The
// nanoseconds tell apart two versions of equal size written within the same second.
FileIdentity identity_of(const struct stat& status)
{
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
                        static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

// The byte at which a file's last track starts, by its tracks' modes.
long long last_track_offset(const CueFile& file)
{
    const std::vector<CueTrack>& tracks = file.tracks;
    // The index1 values count sectors, not bytes, and tracks of one file may differ in sector
    // size. So each stretch between two starts is weighed with the mode of the track it begins in:
    // starts at 0 and 1000, the first track with 2048-byte sectors, give 2048000, whatever the
    // second track's mode. The file must have at least one track.
    long long offset = static_cast<long long>(tracks.front().index1) * sector_bytes(tracks.front().mode);
    for (std::size_t i = 1; i < tracks.size(); ++i) {
        offset += static_cast<long long>(tracks[i].index1 - tracks[i - 1].index1) * sector_bytes(tracks[i - 1].mode);
    }
    return offset;
}

// A file that gets its name only once it is whole: one without a name in
// its directory, else (a file system without O_TMPFILE) a temporary name.
class WholeFile {
public:
    explicit WholeFile(const std::string& path) : path_(path)
    {
        // The path must contain a slash: what stands before the last one is the directory. An
        // unnamed file has to be made there, since a link cannot cross file systems.
        std::string directory = path.substr(0, path.rfind('/'));
        fd_ = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        // A missing, forbidden, read-only or full directory would stop mkstemp as well, so these
        // errors are final. Others, such as EOPNOTSUPP, lead to the temporary name, which is in
        // the same directory so that rename can work.
        if (fd_ < 0 && errno != ENOENT && errno != EACCES && errno != EROFS && errno != ENOSPC) {
            temporary_ = path + ".partial-XXXXXX";
            fd_ = mkstemp(temporary_.data());
        }
        error_ = fd_ < 0 ? errno : 0;
    }
    ~WholeFile()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        // An unnamed file vanishes when it is closed, but a temporary name has to be removed. This
        // is what cleans up after a decoding that returns early.
        if (!temporary_.empty()) {
            unlink(temporary_.c_str());
        }
    }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    int error() const { return error_; }

    bool append(const std::vector<char>& bytes)
    {
        // The first error sticks: later appends write nothing, and keep then gives the file no
        // name.
        if (error_ == 0 && !handover::write_all(fd_, {bytes.data(), bytes.size()})) {
            error_ = errno;
        }
        return error_ == 0;
    }

    // Names it; another run that named the same decoding first did as well.
    bool keep()
    {
        // The data goes to the disk before the name does, so that a crash cannot leave a finished
        // name on unfinished contents.
        if (error_ == 0 && fdatasync(fd_) != 0) {
            error_ = errno;
        }
        if (error_ == 0 && temporary_.empty()) {
            // The entry in /proc/self/fd is a symbolic link to the open file. AT_SYMLINK_FOLLOW
            // makes linkat name that file; without it the link itself would be meant, which lies
            // on another file system.
            std::string self = "/proc/self/fd/" + std::to_string(fd_);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) != 0 && errno != EEXIST) {
                error_ = errno;
            }
        } else if (error_ == 0) {
            if (rename(temporary_.c_str(), path_.c_str()) != 0) {
                error_ = errno;
            } else {
                // The temporary name is gone after the rename, so the destructor has nothing left
                // to remove.
                temporary_.clear();
            }
        }
        return error_ == 0;
    }

private:
    std::string path_, temporary_;
    int fd_ = -1;
    int error_ = 0;
};

using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

// Opens a source for decoding and fills in info. On failure the handle is null and why holds the
// message, ready to be shown.
SoundFile open_sound(const std::string& source, TrackContent content, SF_INFO& info, Message& why)
{
    info = SF_INFO{};
    // Headerless samples tell libsndfile nothing about themselves, so rate, channels and format
    // are given here. For other contents info must stay zero, and the library fills it in from the
    // file's header.
    if (content == TrackContent::MOTOROLA) {
        info.samplerate = CD_RATE;
        info.channels = 2;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG;
    }
    Result<int> opened = open_regular_file(source);
    if (!opened) {
        why = opened.failure().message;
        return SoundFile(nullptr, sf_close);
    }
    int fd = *opened;
    SoundFile sound(sf_open_fd(fd, SFM_READ, &info, SF_TRUE), sf_close);
    if (!sound) {
        close(fd);
        why = Message("cannot decode ", source, ": ", sf_strerror(nullptr));
    } else if (info.channels < 1 || info.samplerate < 1) {
        // Later code divides by the rate and reads the first channel of each frame, so neither may
        // be zero.
        why = Message("cannot decode ", source, ": no channel or no rate");
        sound.reset();
    }
    return sound;
}

// The frames of CD audio a sound of that many frames at that rate fills.
long cd_frames(sf_count_t frames, int rate)
{
    // Rounded up twice, so that a started sample and a started CD frame both count. With 588
    // samples to a CD frame, 1000000 frames at 48000 Hz make 918750 samples, which is 1562.5 CD
    // frames, so 1563.
    double samples = std::ceil(static_cast<double>(frames) * CD_RATE / rate);
    return static_cast<long>(std::ceil(samples / CD_FRAME_SAMPLES));
}

// The decoded samples as raw CD audio: 16-bit little-endian.
void append_samples(const std::vector<float>& stereo, long frames, std::vector<short>& scratch, std::vector<char>& out)
{
    // Frames hold two values, left and right, and the conversion counts values. It also clips what
    // lies outside the 16-bit range, as resampling can overshoot the peaks.
    scratch.resize(static_cast<std::size_t>(frames) * 2);
    src_float_to_short_array(stereo.data(), scratch.data(), static_cast<int>(scratch.size()));
    std::size_t start = out.size();
    out.resize(start + scratch.size() * 2);
    // On a little-endian machine the samples already lie in memory as the CD format wants them.
    // Elsewhere the bytes are placed one by one: 0x1234 becomes 0x34, 0x12.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data() + start, scratch.data(), scratch.size() * 2);
    } else {
        for (std::size_t i = 0; i < scratch.size(); ++i) {
            auto sample = static_cast<unsigned short>(scratch[i]);
            out[start + 2 * i] = static_cast<char>(sample & 0xFF);
            out[start + 2 * i + 1] = static_cast<char>(sample >> 8);
        }
    }
}

// A sound file's frames made raw CD audio: stereo, resampled to 44.1 kHz
// when the file has another rate, padded to whole CD frames at the end.
class CdAudio {
public:
    static Result<CdAudio> from(const std::string& source, const SF_INFO& info)
    {
        double ratio = static_cast<double>(CD_RATE) / info.samplerate;
        int error = 0;
        // At 44.1 kHz there is no resampler at all, and add copies the samples straight through.
        // That is why a null resampler is an error only with another ratio.
        CdAudio audio(source, ratio, ratio == 1.0 ? nullptr : src_new(SRC_SINC_FASTEST, 2, &error));
        if (ratio != 1.0 && !audio.resampler_) {
            return Failure{FAILED, Message("cannot resample ", source, ": ", src_strerror(error))};
        }
        return audio;
    }

    // count frames of read (at most BLOCK), of channels each; end: the
    // file has no more.
    Result<> add(const std::vector<float>& read, std::size_t channels, sf_count_t count, bool end)
    {
        for (sf_count_t f = 0; f < count; ++f) {
            const float* frame = &read[static_cast<std::size_t>(f) * channels];
            stereo_[2 * f] = frame[0];
            // Mono goes to both sides; of more than two channels the first two are kept and the
            // others dropped.
            stereo_[2 * f + 1] = channels > 1 ? frame[1] : frame[0];
        }
        if (!resampler_) {
            append(stereo_, static_cast<long>(count));
        } else if (Result<> resampled = resample(static_cast<long>(count), end); !resampled) {
            return resampled;
        }
        if (end) {
            // The outer remainder turns a full frame of padding into none. With 588 samples to a
            // frame, 1000 written samples leave 412 over and get 176 more, while 1176 get 0.
            long padding = (CD_FRAME_SAMPLES - written_ % CD_FRAME_SAMPLES) % CD_FRAME_SAMPLES;
            bytes_.resize(bytes_.size() + static_cast<std::size_t>(padding) * 4, 0);
            written_ += padding;
        }
        return {};
    }

    // The caller writes these out and clears them as it goes; written_ keeps the whole count, so
    // the padding stays right after a clear.
    std::vector<char>& bytes() { return bytes_; }  // made, not yet written
    long written() const { return written_; }      // samples a channel

private:
    using Resampler = std::unique_ptr<SRC_STATE, SRC_STATE* (*)(SRC_STATE*)>;

    CdAudio(const std::string& source, double ratio, SRC_STATE* resampler)
        : source_(source), ratio_(ratio), resampler_(resampler, src_delete),
          stereo_(static_cast<std::size_t>(BLOCK) * 2),
          resampled_(static_cast<std::size_t>(std::ceil(BLOCK * ratio) + 16) * 2)
    {
    }

    void append(const std::vector<float>& samples, long frames)
    {
        append_samples(samples, frames, scratch_, bytes_);
        written_ += frames;
    }

    Result<> resample(long frames, bool end)
    {
        SRC_DATA data{};
        data.data_in = stereo_.data();
        data.input_frames = frames;
        data.data_out = resampled_.data();
        data.output_frames = static_cast<long>(resampled_.size() / 2);
        data.end_of_input = end ? 1 : 0;
        data.src_ratio = ratio_;
        // The converter may take only part of the input in one round, so the input moves on by
        // what was used, while the output buffer is reused because append has copied it. It also
        // holds back a tail of the sound; at the end, rounds go on until one gives nothing.
        do {
            if (int error = src_process(resampler_.get(), &data); error != 0) {
                return Failure{FAILED, Message("cannot resample ", source_, ": ", src_strerror(error))};
            }
            append(resampled_, data.output_frames_gen);
            data.data_in += data.input_frames_used * 2;
            data.input_frames -= data.input_frames_used;
        } while (data.input_frames > 0 || (end && data.output_frames_gen > 0));
        return {};
    }

    std::string source_;
    double ratio_;
    Resampler resampler_;
    std::vector<float> stereo_, resampled_;
    std::vector<short> scratch_;
    std::vector<char> bytes_;
    long written_ = 0;
};

// Tells the user how the decoding goes: a percentage that changes in place when standard error is
// a terminal, and one lasting line at the end. It keeps a reference to the cue's name, which must
// outlive it.
class Telling {
public:
    Telling(const std::string& cue, std::size_t count)
        : cue_(cue), count_(count), terminal_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now())
    {
    }

    void show(std::size_t index, double done)
    {
        // The share of all files to decode, as if they were equally long: half of the second of
        // four files gives 1.5 * 100 / 4, shown as 37. The count must not be zero, which holds
        // because this is called only while a file is being decoded.
        int percent = static_cast<int>((static_cast<double>(index) + done) * 100 / static_cast<double>(count_));
        // Progress comes with each decoded block, far more often than the number changes, so the
        // line is rewritten only for a new percentage.
        if (terminal_ && percent != shown_) {
            shown_ = percent;
            std::fprintf(stderr, "\rbrumvel-play: decoding the music of %s: %d %%", escaped(cue_).c_str(), percent);
            std::fflush(stderr);
        }
    }

    // The last line, which stays; before any other message, the changing
    // line is ended.
    void end_line()
    {
        if (terminal_ && shown_ >= 0) {
            std::fputc('\n', stderr);
            // Forgetting the percentage makes the next show draw its line anew, even with the same
            // number, and a second end_line do nothing.
            shown_ = -1;
        }
    }

    void done()
    {
        end_line();
        auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", took);
        tell(Message("decoded the music of ", cue_, " (", count_, count_ == 1 ? " file" : " files", ") in ",
                     std::string_view(seconds), " s; later runs take it from the cache"));
    }

private:
    const std::string& cue_;
    std::size_t count_;
    bool terminal_;
    int shown_ = -1;
    std::chrono::steady_clock::time_point start_;
};

// Removes the decodings of earlier versions of the source of kept.
void remove_older_decodings(const std::string& kept)
{
    std::string directory = kept.substr(0, kept.rfind('/'));
    std::string name = kept.substr(directory.size() + 1);
    // The name up to and including its second dash: for 802-1a2b-1000-3b9aca00.raw the prefix is
    // 802-1a2b-. The dash at its end matters, as without it inode 1a2 would also match files of
    // inode 1a2b.
    std::string prefix = name.substr(0, name.find('-', name.find('-') + 1) + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(directory.c_str()), closedir);
    // An unreadable directory is no error here: old decodings take up room but are not found under
    // the new name.
    if (!entries) {
        return;
    }
    while (const dirent* entry = readdir(entries.get())) {
        std::string other = entry->d_name;
        if (other != name && other.rfind(prefix, 0) == 0) {
            unlink((directory + "/" + other).c_str());
        }
    }
}

} // namespace

// The first bytes count for more than the type in the cue sheet: a file called BINARY that starts
// with RIFF and WAVE is a sound file. The type decides only where no known signature is found, and
// types other than BINARY and MOTOROLA are left for libsndfile to recognise.
TrackContent track_content(std::string_view type, std::string_view first_bytes)
{
    if (starts_with_at(first_bytes, 0, "OggS")) {
        // An Ogg page header has 27 bytes and then a length byte for its one segment, so the first
        // packet starts at 28. Ogg files with another codec there are decoded like other sound
        // files.
        return starts_with_at(first_bytes, 28, "\x01vorbis") ? TrackContent::OGG_VORBIS : TrackContent::ENCODED;
    }
    bool sound = (starts_with_at(first_bytes, 0, "RIFF") && starts_with_at(first_bytes, 8, "WAVE")) ||
                 starts_with_at(first_bytes, 0, "RF64") || starts_with_at(first_bytes, 0, "fLaC") ||
                 (starts_with_at(first_bytes, 0, "FORM") &&
                  (starts_with_at(first_bytes, 8, "AIFF") || starts_with_at(first_bytes, 8, "AIFC"))) ||
                 starts_with_at(first_bytes, 0, "ID3");
    if (sound) {
        return TrackContent::ENCODED;
    }
    if (type == "BINARY") {
        return TrackContent::RAW;
    }
    return type == "MOTOROLA" ? TrackContent::MOTOROLA : TrackContent::ENCODED;
}

// The source's identity as a file name. Device 0x802, inode 0x1a2b, 4096 bytes and a time of
// exactly one second give 802-1a2b-1000-3b9aca00.raw, the last number being the time in
// nanoseconds. remove_older_decodings relies on this order and on the dashes.
std::string decoded_name(const FileIdentity& source)
{
    char text[96];
    std::snprintf(text, sizeof text, "%llx-%llx.raw", static_cast<unsigned long long>(source.size),
                  static_cast<unsigned long long>(source.seconds) * 1000000000ULL +
                      static_cast<unsigned long long>(source.nanoseconds));
    return source_prefix(source) + text;
}

Result<std::string> tracks_cache()
{
    Result<std::string> brumvel = brumvel_directory(cache_home());
    if (!brumvel) {
        return brumvel.failure();
    }
    std::string tracks = *brumvel + "/tracks";
    // A directory left by an earlier run is the usual case, so EEXIST is not a failure.
    if (mkdir(tracks.c_str(), 0700) != 0 && errno != EEXIST) {
        return Failure{FAILED, Message("cannot make ", tracks, ": ", cause(errno))};
    }
    return tracks;
}

// Yields one entry for each file of the sheet, in its order, or the first problem found. A failed
// cache is not such a problem: it is noted in the entries that need decoding, and give_track_files
// makes them silent.
Result<std::vector<TrackFile>> check_track_files(const std::string& cue, const CueDisc& disc,
                                                 const Result<std::string>& cache)
{
    std::vector<TrackFile> files;
    for (std::size_t i = 0; i < disc.sheet.files.size(); ++i) {
        const CueFile& file = disc.sheet.files[i];
        Message where(cue, ":", file.line, ": FILE ", file.name, ": ");
        Result<int> opened = open_regular_file(disc.paths[i]);
        if (!opened) {
            return Failure{FAILED, Message(where, opened.failure().message)};
        }
        struct stat status;
        char head[CONTENT_PROBE];
        // Reading and fstat use the one open descriptor, so contents and identity belong to the
        // same file even if the path is replaced meanwhile. A short file gives fewer bytes, which
        // track_content copes with.
        ssize_t got = pread(*opened, head, sizeof head, 0);
        bool known = got >= 0 && fstat(*opened, &status) == 0;
        // Kept before close, which may change errno.
        int error = errno;
        close(*opened);
        if (!known) {
            return Failure{FAILED, Message(where, "cannot read ", disc.paths[i], ": ", cause(error))};
        }
        // The last field is a stand-by length for silence. How long the last track lasts is not
        // known here, so it gets the shortest length allowed: at 75 frames a second, a last start
        // at 9000 gives 9300.
        TrackFile track{disc.paths[i], track_content(file.type, std::string_view(head, static_cast<std::size_t>(got))),
                        "", Message(), false, file.tracks.back().index1 + SHORTEST_TRACK};
        bool data = false;
        for (const CueTrack& t : file.tracks) {
            data = data || is_data(t.mode);
        }
        if (data && track.content != TrackContent::RAW) {
            return Failure{FAILED, Message(where, "it holds a data track, but is a sound file")};
        }
        // A start exactly at the end is refused too, since the track would have no byte to play.
        if (track.content == TrackContent::RAW && last_track_offset(file) >= status.st_size) {
            return Failure{FAILED, Message(where, "TRACK ", file.tracks.back().number, " starts past the end of ",
                                           disc.paths[i])};
        }
        if (track.content == TrackContent::ENCODED || track.content == TrackContent::MOTOROLA) {
            if (cache) {
                track.decoded = *cache + "/" + decoded_name(identity_of(status));
                struct stat decoded;
                // A size that is zero or not a whole number of CD frames cannot come from a
                // finished decoding, which is padded, so such a file is not used.
                track.cached = stat(track.decoded.c_str(), &decoded) == 0 && S_ISREG(decoded.st_mode) &&
                               decoded.st_size > 0 && decoded.st_size % RAW_FRAME_BYTES == 0;
            } else {
                track.unkept = cache.failure().message;
            }
        }
        files.push_back(std::move(track));
    }
    return files;
}

Result<long> decode_track(const std::string& source, TrackContent content, const std::string& destination,
                          const Progress& progress, long& frames)
{
    SF_INFO info;
    Message why;
    SoundFile sound = open_sound(source, content, info, why);
    // Set to the expected length before the decoding starts, so that the caller still knows how
    // long the silence must be when a later step fails. It stays 0 when the source cannot be
    // opened or does not tell its length.
    frames = 0;
    if (!sound) {
        return Failure{FAILED, why};
    }
    if (info.frames > 0) {
        frames = cd_frames(info.frames, info.samplerate);
    }
    WholeFile out(destination);
    if (out.error() != 0) {
        return Failure{FAILED, Message("cannot write in ", destination.substr(0, destination.rfind('/')), ": ",
                                       cause(out.error()))};
    }
    Result<CdAudio> audio = CdAudio::from(source, info);
    if (!audio) {
        return audio.failure();
    }
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> read(static_cast<std::size_t>(BLOCK) * channels);
    sf_count_t decoded = 0;
    for (bool end = false; !end;) {
        // A negative count is treated as nothing read; the end comes with the first empty read.
        // That extra pass still goes through add, which then empties the resampler and pads the
        // last CD frame.
        sf_count_t count = std::max<sf_count_t>(sf_readf_float(sound.get(), read.data(), BLOCK), 0);
        end = count == 0;
        decoded += count;
        if (Result<> added = audio->add(read, channels, count, end); !added) {
            return added.failure();
        }
        // Output is gathered to at least 1 MiB, about six seconds of sound, before it is written;
        // the last pass writes whatever is left.
        if ((audio->bytes().size() >= (1 << 20) || end) && !out.append(audio->bytes())) {
            return Failure{FAILED, Message("cannot write ", destination, ": ", cause(out.error()))};
        }
        if (audio->bytes().size() >= (1 << 20)) {
            audio->bytes().clear();
        }
        if (info.frames > 0) {
            progress(std::min(1.0, static_cast<double>(decoded) / static_cast<double>(info.frames)));
        }
    }
    // A read error also ends the loop with an empty read, so only this check tells a broken file
    // from a finished one. It has to come before keep, or a cut-off decoding would stay in the
    // cache.
    if (sf_error(sound.get()) != SF_ERR_NO_ERROR) {
        return Failure{FAILED, Message("cannot decode ", source, ": ", sf_strerror(sound.get()))};
    }
    if (audio->written() == 0) {
        return Failure{FAILED, Message("cannot decode ", source, ": it holds no sound")};
    }
    if (!out.keep()) {
        return Failure{FAILED, Message("cannot write ", destination, ": ", cause(out.error()))};
    }
    // Exact, as the padding has made the samples a multiple of the CD frame. This replaces the
    // estimate made from the header.
    frames = audio->written() / CD_FRAME_SAMPLES;
    return frames;
}

Result<> write_silence(const std::string& path, long frames)
{
    // Truncating first drops any old contents, and ftruncate then lengthens the empty file with
    // bytes that read as zero, which is silence in 16-bit samples. Nothing has to be written.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(frames) * RAW_FRAME_BYTES) != 0) {
        int error = errno;
        if (fd >= 0) {
            close(fd);
        }
        return Failure{FAILED, Message("cannot write ", path, ": ", cause(error))};
    }
    close(fd);
    return {};
}

// Gives exactly one entry for each file, in the same order. This cannot fail as a whole: a file
// with a problem is reported and gets an entry with an empty path and the length of its silence.
std::vector<GivenFile> give_track_files(const std::string& cue, const std::vector<TrackFile>& files)
{
    std::size_t to_decode = 0;
    for (const TrackFile& file : files) {
        // The files that the loop below passes to decode_track, so that the percentage has the
        // right total. Without a cache the decoded path is empty, and nothing is decoded.
        to_decode += !file.decoded.empty() && !file.cached;
    }
    Telling telling(cue, to_decode);
    std::size_t decoding = 0;
    std::vector<GivenFile> given;
    for (const TrackFile& file : files) {
        switch (file.content) {
        case TrackContent::RAW: given.push_back({file.source, TrackKind::BINARY, 0}); continue;
        case TrackContent::OGG_VORBIS: given.push_back({file.source, TrackKind::OGG, 0}); continue;
        default: break;
        }
        if (file.cached) {
            given.push_back({file.decoded, TrackKind::BINARY, 0});
            continue;
        }
        long frames = 0;
        Message problem;
        if (file.decoded.empty()) {
            SF_INFO info;
            // Opened only to learn its length, so that the silence lasts as long as the music
            // would. Why an open failed does not matter here, as the message below names the
            // cache's problem instead.
            if (SoundFile sound = open_sound(file.source, file.content, info, problem); sound && info.frames > 0) {
                frames = cd_frames(info.frames, info.samplerate);
            }
            problem = Message("cannot keep the decoded music: ", file.unkept);
        } else {
            auto decoded = decode_track(file.source, file.content, file.decoded,
                                        [&](double done) { telling.show(decoding, done); }, frames);
            // Counted after a failure as well, so that the percentage moves on to the next file.
            ++decoding;
            if (decoded) {
                // Only after the new decoding has its name, so that a failed one removes nothing.
                remove_older_decodings(file.decoded);
                given.push_back({file.decoded, TrackKind::BINARY, 0});
                continue;
            }
            problem = decoded.failure().message;
        }
        telling.end_line();
        tell(Message(problem, "; its tracks play as silence"));
        // The length from the file itself is preferred; the stand-by length from check_track_files
        // is used when none could be learnt.
        given.push_back({"", TrackKind::BINARY, frames > 0 ? frames : file.frames});
    }
    if (to_decode > 0) {
        telling.done();
    }
    return given;
}

} // namespace play
