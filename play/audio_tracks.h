// The files of a cue sheet as DOSBox 0.74 is given them. It plays raw
// samples (the FILE type BINARY: little-endian 16-bit stereo at 44.1 kHz,
// as it hands them to its mixer on a little-endian machine) and Ogg Vorbis
// right; WAVE comes out with wrong lengths (a 3 s track ends at 202
// minutes), FLAC and MP3 as one frame each. So every other sound file,
// whatever its FILE type word says, is decoded once with libsndfile (which
// in Debian 12's 1.2.0 reads WAV, AIFF, FLAC, Ogg Vorbis and Opus, and MP3)
// into raw samples in the user's cache, $XDG_CACHE_HOME/brumvel/tracks,
// and later runs take it from there. Raw rather than Ogg Vorbis: decoding
// to raw runs at hundreds of times real time, encoding Vorbis at tens
// (bench/README.md), and raw keeps every frame where the cue sheet puts it.
//
// A decoded track is named by its source's identity (device, inode, size,
// time of change): a later run finds it without reading the source, and a
// changed source is decoded again. It is made as a file without a name in
// the cache directory (O_TMPFILE) that gets its name once written whole,
// so that nothing half-written is ever found, or left behind by a kill.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cue_sheet.h"
#include "result.h"

namespace play {

// What a file of a cue sheet holds: raw sectors and samples as DOSBox
// plays them, raw samples in the other byte order (the type MOTOROLA), Ogg
// Vorbis, or any other sound file.
enum class TrackContent { RAW, MOTOROLA, OGG_VORBIS, ENCODED };

// The bytes at a file's start that tell its content.
constexpr std::size_t CONTENT_PROBE = 36;

// The content by the file's first bytes (a sound file's header: RIFF
// WAVE, RF64, FLAC, Ogg, AIFF, an ID3 tag), else by the FILE type word
// (upper-cased): BINARY and MOTOROLA are raw, any other a sound file.
TrackContent track_content(std::string_view type, std::string_view first_bytes);

// What tells a decoded track that its source has not changed since.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t seconds = 0, nanoseconds = 0;  // of the last change
};

// The name of the decoded track of a source with that identity.
std::string decoded_name(const FileIdentity& source);

// One file of a disc's cue sheet, checked before the menu: no track's
// sound read, only the first bytes of the file and the cache's names.
struct TrackFile {
    std::string source;       // the file the cue sheet names
    TrackContent content = TrackContent::RAW;
    std::string decoded;      // for a sound file, its decoded track in the cache
    Message unkept;           // or why there is no cache to keep it in
    bool cached = false;      // the decoded track is there already
    long frames = 0;          // its last track's start and 4 seconds, the least it can hold
};

// The directory decoded tracks are kept in, made when missing.
Result<std::string> tracks_cache();

// The disc's files in order, or the first fault (status FAILED, naming the
// cue sheet cue and the FILE line): a file that cannot be read, a data
// track in a sound file, a track that starts past the end of a raw file.
Result<std::vector<TrackFile>> check_track_files(const std::string& cue, const CueDisc& disc,
                                                 const Result<std::string>& cache);

// What the progress of a decoding is told to, from 0 to 1.
using Progress = std::function<void(double done)>;

// Decodes the source into raw CD audio at destination, written whole or
// not at all: 44.1 kHz (resampled from any other rate with libsamplerate),
// stereo (mono doubled, channels after the second left out), padded with
// silence to a whole frame. Gives the frames written; with a failure, the
// frames the source was found to hold, when its header told (frames), so
// that silence of that length can stand in for it.
Result<long> decode_track(const std::string& source, TrackContent content, const std::string& destination,
                          const Progress& progress, long& frames);

// A file of that many frames of silence, which takes no room on the disk.
Result<> write_silence(const std::string& path, long frames);

// How DOSBox is given one file of a disc once the tracks are decoded.
struct GivenFile {
    std::string path;         // the file as it is, or its decoded track; empty for silence
    TrackKind kind = TrackKind::BINARY;
    long silence = 0;         // else the frames of silence to write in its place
};

// Decodes whatever is not cached yet, telling the user how far it got on
// standard error (a line that changes while it decodes, on a terminal; one
// line when done otherwise), and what could not be done: a track that
// cannot be decoded or kept becomes silence of its length (as its header
// told, else up to its last track's start and 4 seconds more), so that the
// game still sees every track where it was.
std::vector<GivenFile> give_track_files(const std::string& cue, const std::vector<TrackFile>& files);

} // namespace play
