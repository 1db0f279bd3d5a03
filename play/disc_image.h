// What the play command needs of a CD's data track without mounting it:
// the volume label as DOS will see it, the volume's size, and the
// launcher's two texts copied out of its root directory; and the label of
// a directory that DOSBox is given as a CD-ROM drive.
//
// The ISO 9660 reader is our own, not libcdio's libiso9660: it reads a
// track where the cue sheet puts it (an offset in a BIN, 2048-byte or raw
// 2352-byte sectors) rather than guessing the layout from a path, reads no
// Joliet or Rock Ridge names (DOS sees the primary directory alone, as
// DOSBox reads it), matches names the way DOSBox's isoDrive does, and
// needs the primary volume descriptor and one directory: the library would
// bring its own logging on standard error and a larger surface to keep
// safe on untrusted images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cue_sheet.h"
#include "result.h"

namespace play {

// Where a data track's sectors lie: sector n's 2048 bytes of data start at
// offset + n * sector_size + header.
struct DataTrack {
    std::string path;
    long long offset = 0;
    long sector_size = 2048;
    long header = 0;  // 16 in a raw MODE1 sector, 24 in a raw MODE2 one (form 1)
};

// An ISO 9660 image's track.
DataTrack iso_data_track(const std::string& path);

// A disc's first data track; none (an empty path) when its sheet has no
// data track first in its file.
DataTrack cue_data_track(const CueDisc& disc);

struct Volume {
    std::string identifier;  // the volume's own, without the blanks after it
    std::string label;       // as DOS sees it
    std::uint64_t size = 0;  // bytes
};

// The label DOS sees for a volume identifier: MSCDEX's form, which DOSBox
// 0.74 follows for images and for "mount -t cdrom -label": the first 31
// bytes without the blanks after them, eight before a dot and three after
// ("LONGLABEL11" is "LONGLABE.L11"), the case kept, and the dot kept after
// eight with nothing more ("BRUMVEL1.").
std::string dos_volume_label(std::string_view identifier);

// The track's primary volume descriptor, or why there is none (status
// FAILED): the file cannot be read, or holds no ISO 9660 volume there.
Result<Volume> read_volume(const DataTrack& track);

// Copies readme.txt and bootdisk.txt (any case) from the volume's root
// directory, where DOS would find them, into directory as readme.txt and
// bootdisk.txt; gives the names copied (a text that is missing is not).
Result<std::vector<std::string>> copy_launcher_texts(const DataTrack& track, const std::string& directory);

// The label that "mount -t cdrom -label" is given for a directory: the
// cdlabel setting when there is one, else the label of the CD file system
// that it lies on when known, else the directory's name; upper-cased, a
// blank and any other ASCII character that a DOS name cannot hold made
// "_", other bytes left out, at most 11. Empty when nothing is left.
std::string directory_cd_label(std::string_view setting, std::string_view mounted, std::string_view name);

// The device of the CD file system (ISO 9660 or UDF) that the path (a real
// path) lies on, from /proc/self/mountinfo's text; empty when none.
std::string cd_device_of(std::string_view mountinfo, std::string_view path);

// udev's name for a label in /dev/disk/by-label ("Game\x20CD") as it is.
std::string udev_label(std::string_view name);

// The label of the CD file system that the directory lies on: its primary
// volume identifier read from the device when the user may read it, else
// the name udev gives it in /dev/disk/by-label, which anyone may read.
// Empty when it lies on none or neither tells.
std::string mounted_cd_label(const std::string& directory);

} // namespace play
