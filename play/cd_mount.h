// The game's CD as DOSBox is given it. Many installers of CD games ask
// MSCDEX whether their drive is a CD-ROM drive and refuse to install from
// any other, so a directory on a CD, or one that the settings call a CD,
// is mounted as one (DOSBox's "mount -t cdrom", which emulates MSCDEX over
// a directory), and images are mounted with "imgmount -t iso", all on one
// letter, where Ctrl-F4 in DOSBox's window changes the disc.
//
// A directory as a CD-ROM drive gets a label ("-label", which DOSBox 0.74
// takes as it is given): the cdlabel setting, else the label of the CD it
// lies on, else its name (disc_image.h's directory_cd_label); on a CD whose
// drive DOSBox can play, it gets that drive ("-usecd", sdl_cd_drives.h), so
// that the disc's own music plays. An image keeps its own label.
//
// The CD-ROM drives of a run are mounted in the order of their letters, on
// letters that follow one another: MSCDEX takes no other, and DOSBox 0.74
// tells a drive mounted on the letter before an earlier CD-ROM drive that
// other drive's label. Beside the game's CD, each drive of the table whose
// directory lies on a CD is a CD-ROM drive where it makes one run of
// letters with it (without the game's CD, with the lowest of them); the
// others stay directories, as the launcher sees them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "disc_image.h"
#include "game.h"
#include "host.h"
#include "plan.h"
#include "result.h"

namespace play {

// Whether a file system of that type (statfs's f_type) is a CD's: ISO
// 9660 or UDF.
bool is_cd_file_system(long long type);

// Whether the directory lies on a CD's file system.
bool lies_on_cd(const std::string& directory);

// Whether the file is an ISO 9660 image that DOSBox can mount: its volume
// descriptors start at 32 KiB with "CD001".
Result<> check_iso_image(const std::string& path);

// The volume of the CD's file system that the directory lies on: its
// identifier as mounted_cd_label finds it, and its size as statfs gives it
// (for ISO 9660, the size that its primary volume descriptor gives); below
// is the directory's path under that file system's root. None when the
// directory lies on no CD.
std::optional<Volume> mounted_cd_volume(const std::string& directory, std::string& below);

struct CdDrives {
    std::vector<Mount> mounts;       // in the order of their letters
    std::vector<PrivateFile> files;  // what the images need in the private directory
    char game_letter = 0;            // the game's CD; 0 when there is none

    bool takes(char letter) const;
};

// The run's CD-ROM drives; the game's CD on the letter free (0 when the
// table leaves none, which fails a game that has a CD).
Result<CdDrives> cd_drives(const Game& game, const Host& host, char free);

// For a letter with several discs, the line that tells the player so
// before DOSBox starts.
std::optional<Message> disc_change_notice(const DosboxPlan& plan);

} // namespace play
