// The host's CD drives as DOSBox's SDL 1.2 numbers them: the N of "mount D
// DIRECTORY -t cdrom -usecd N", the one way Debian's DOSBox 0.74 plays a
// real CD's audio tracks (through SDL's CD-ROM calls, which have the drive
// play them on its own output; it reads the data through the drive's
// device). Without it DOSBox shows the directory as a CD of one data
// track.
//
// SDL 1.2.15 finds its drives once, in this order, counting a device once
// however many names lead to it, at most 16:
//   1. the devices that $SDL_CDROM lists (parted by ":"), and only those,
//      when any of them is a CD drive;
//   2. else /dev/cdrom, then the devices of the iso9660 file systems in
//      /etc/mtab, then those in /etc/fstab;
//   3. else, when none of those was one, /dev/cdrom, /dev/hda, /dev/hdb...,
//      /dev/scd0, /dev/scd1... and /dev/sr0, /dev/sr1..., each run up to
//      the first name that does not exist.
// A name is a CD drive when it is a character or block device that opens
// for reading and answers CDROMSUBCHNL, or says that its tray is empty; in
// 2., the device of an iso9660 file system counts even when it does not
// open. DOSBox can play the audio of a drive that opens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace play {

// What a name in /dev is, as SDL asks it.
struct DeviceProbe {
    bool exists = false;
    bool device = false;        // a character or block device
    bool opens = false;         // for reading
    bool answers = false;       // as a CD drive, or that its tray is empty
    std::uint64_t number = 0;   // the device's (st_rdev)
};
using ProbeDevice = std::function<DeviceProbe(const std::string& path)>;

struct SdlCdDrive {
    std::string path;
    std::uint64_t number = 0;
    bool playable = false;  // it opens and answers: DOSBox can play its audio
};

// SDL's drives in its order, from $SDL_CDROM (null when unset) and the
// texts of /etc/mtab and /etc/fstab, each name asked of probe.
std::vector<SdlCdDrive> sdl_cd_drives(const char* sdl_cdrom, std::string_view mtab, std::string_view fstab,
                                      const ProbeDevice& probe);

// The number of the drive of that device, when DOSBox can play its audio;
// -1 when it cannot.
int sdl_playable_number(const std::vector<SdlCdDrive>& drives, std::uint64_t device);

// The host's: the number of the drive that the file system the directory
// lies on is read from, when DOSBox can play its audio; else -1.
int sdl_cd_number(const std::string& directory);

} // namespace play
