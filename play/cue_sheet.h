// A cue sheet: the tracks of a CD image and the files that hold them, as
// rippers write it, read as untrusted text; and the cue sheet of the play
// command's own that DOSBox 0.74 is given in its place.
//
// The parser is our own rather than Debian's libcue (2.2.1): libcue prints
// its errors on standard error itself (the launcher owns the terminal) and
// gives no line for them, keeps no FILE type word, takes "00:0x:00" and a
// TRACK 03 after TRACK 01 without a word, tells INDEX 00 from PREGAP only
// through one "zero pre" length, and parses with global state. What DOSBox
// needs is a few commands; every other line of a ripper's is passed over.
//
// Why DOSBox is not given the player's sheet: 0.74 looks a FILE name up as
// it is in its working directory first, then beside the cue, never in
// another case or with "\"; a name through a link to the cue is not found;
// any command it does not know fails the whole mount; a line longer than
// 511 bytes ends it; a track whose file starts with its pregap ("INDEX 00
// 00:00:00", "INDEX 01 00:02:00", as one file per track is ripped) is
// played from the file's start, and every later track is placed 2 seconds
// late; a pregap at the end of the previous file (INDEX 00 there, INDEX 01
// at the start of the next FILE) fails the mount; POSTGAP is ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace play {

// Larger files are no cue sheet: 99 tracks with every ripper's line come
// to a few KiB.
constexpr std::size_t CUE_SHEET_LIMIT = 64 * 1024;

constexpr long FRAMES_PER_SECOND = 75;
constexpr long RAW_FRAME_BYTES = 2352;  // an audio frame: 588 stereo 16-bit samples

// The track modes that DOSBox 0.74 mounts and reads. It also takes
// MODE2/2336, but reads such a track's files at the wrong place.
enum class TrackMode { AUDIO, MODE1_2048, MODE1_2352, MODE2_2352 };

// A track's positions, in frames from the start of the file its INDEX 01
// lies in.
struct CueTrack {
    int number = 0;
    TrackMode mode = TrackMode::AUDIO;
    int line = 0;              // its TRACK line
    long index0 = -1;          // INDEX 00, -1 without one
    bool index0_in_previous_file = false;  // at the end of the previous FILE
    long index1 = 0;           // INDEX 01
    long pregap = 0;           // PREGAP: silence that no file holds
    long postgap = 0;          // POSTGAP: the same after the track
};

struct CueFile {
    std::string name;  // as written, unquoted
    std::string type;  // the type word, upper-cased; the content decides what the file holds
    int line = 0;
    std::vector<CueTrack> tracks;  // those whose INDEX 01 lies in it, in order
};

struct CueSheet {
    std::vector<CueFile> files;  // each with a track at least
};

bool is_data(TrackMode mode);
// The bytes a sector of that mode takes in its file.
long sector_bytes(TrackMode mode);

// The sheet in the text of the file name (for the messages), or why not,
// "name:line: ..." with status FAILED: a byte that is no text, a command
// that is no cue sheet's, a missing or malformed word, track numbers that
// do not run 1, 2, 3..., positions that go back, a mode DOSBox cannot mount.
Result<CueSheet> parse_cue_sheet(std::string_view text, const std::string& name);

// How DOSBox is given a file of the sheet: raw sectors and samples
// (little-endian 16-bit stereo at 44.1 kHz for audio), or Ogg Vorbis,
// which it decodes right.
enum class TrackKind { BINARY, OGG };

struct ComposedFile {
    std::string name;  // as DOSBox finds it: short, no blank, no quote
    TrackKind kind;
};

// The cue sheet that DOSBox 0.74 reads as the player's disc, one composed
// file for each of the sheet's files (the same frames: a decoded track
// keeps its source's positions). Only FILE, TRACK, INDEX and PREGAP lines.
// A file whose first track has its INDEX 01 past the file's start is given
// "INDEX 00 00:00:01" and INDEX 01 one frame later, the one form in which
// DOSBox skips a file's first frames: the track's sound starts where it
// should, and every later track comes one frame late. An INDEX 00 in the
// previous file is left out (DOSBox already counts that file whole), and a
// POSTGAP becomes a PREGAP of the next track (one after the last is lost).
std::string composed_cue_sheet(const CueSheet& sheet, const std::vector<ComposedFile>& files);

// The file that a FILE line names, as its author meant it: relative to the
// directory of the cue sheet (its real place, links followed), with "\" or
// "/" between the names, and where a name is missing exactly, the one name
// in that directory that differs only in case. A path not found as it is
// (one with a Windows drive, "D:\...", never is) is looked for by its
// shorter ends, from beside the cue sheet. Status FAILED, naming the cue sheet (cue), the line and the
// name, when none or more than one file is found, or it is no regular file.
Result<std::string> find_track_file(const std::string& cue, const std::string& directory, const CueFile& file);

// A cue sheet file read, parsed and its files found: paths[i] is the file
// of sheet.files[i].
struct CueDisc {
    CueSheet sheet;
    std::vector<std::string> paths;
};
Result<CueDisc> read_cue_disc(const std::string& path);

} // namespace play
