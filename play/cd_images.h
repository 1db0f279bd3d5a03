// The game's CD as images: the "cdrom" setting's list (or the image given
// as the CD), each image read and checked before the menu, then the music
// of its cue sheet given (decoded where DOSBox would play it wrong,
// audio_tracks.h). The plan composes what DOSBox is given from what is
// known here, touching no file.
//
// A file whose name ends in ".cue", in any case, is a cue sheet; any other
// is an ISO 9660 image. DOSBox mounts a disc only when its first track
// holds an ISO 9660 file system, so a cue sheet whose first track is audio,
// or whose data track holds none, is refused as well.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_tracks.h"
#include "cue_sheet.h"
#include "disc_image.h"
#include "result.h"

namespace play {

struct Disc {
    std::string image;             // the image's file, absolute
    bool cue = false;              // a cue sheet; else an ISO 9660 image
    DataTrack data;                // its first track, which holds its files
    Volume volume;                 // that track's ISO 9660 volume
    CueSheet sheet;                // a cue sheet's tracks
    std::vector<TrackFile> files;  // its files, as checked
    std::vector<GivenFile> given;  // once the music is given: how DOSBox is given each file
};

// The images that a "cdrom" value names: parted by commas, the blanks
// around each trimmed. A name that holds a comma cannot be given so.
std::vector<std::string> image_names(std::string_view value);

// The ISO 9660 volume of an image's first track, which holds its files: an
// ISO 9660 image's own, or that of a cue sheet's data track; a failure when
// it has none that can be read.
Result<Volume> image_volume(const std::string& image);

// Every image read and checked, reading no track's sound: the first fault,
// status FAILED, naming the image (and for a cue sheet, its line). A cue
// sheet's decoded tracks are looked for in the user's cache.
Result<std::vector<Disc>> read_discs(const std::vector<std::string>& images);

// The music of every cue sheet given: what must be decoded is decoded
// into the cache (a progress line on the terminal meanwhile), and what
// cannot be becomes silence, with a line that says why.
void give_music(std::vector<Disc>& discs);

} // namespace play
