// What one run of a DOS program will be, decided before anything runs: a
// pure function of what the play command knows of the game (game.h), of
// the host (host.h) and of DOSBox, and of the user's choice in the menu.
// It touches no file, starts no process and reads no clock, so every
// decision it makes (which letter the CD gets, where the program runs,
// what DOSBox is given, why a run cannot be) is tested as a table of cases;
// the run (dosbox_run.h, wine_run.h) only carries it out.
//
// Drive letters: DOSBox gets the table's drives but Z:, which it keeps
// for its own. The CD (the distribution directory as a CD-ROM drive, or
// its images) takes the first letter from D: that the table leaves; the
// table's drives on a CD are CD-ROM drives beside it (cd_mount.h). The
// installer, and the game without an installation, run in the
// distribution directory: on the CD when there is one, else on the drive
// that holds it when DOSBox can reach it there by its names, else on the
// next free letter of its own. The installed game runs in the directory
// that the launcher handed over.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "dos_state.h"
#include "game.h"
#include "host.h"
#include "result.h"

namespace play {

using handover::DosPlace;

// What the user chose in the launcher's menu.
struct Install {};
struct PlayWithoutSound {};
struct PlayInstalled {
    handover::DosState handed_over;  // the state file the launcher left
};
using Choice = std::variant<Install, PlayWithoutSound, PlayInstalled>;

struct Mount {
    enum class Kind { directory, cdrom, image };
    char letter;
    std::string root;  // a host directory; none for images
    Kind kind = Kind::directory;
    std::string label{};              // cdrom: the volume label DOS sees; empty: none
    int sdl_drive = -1;               // cdrom: the real drive whose music DOSBox plays (sdl_cd_drives.h); -1: none
    std::vector<std::string> images{};  // image: the discs, by their names in the private directory, the first shown

    bool operator==(const Mount&) const = default;
};

// What the run writes into DOSBox's private directory before it starts.
struct PrivateFile {
    enum class Kind { text, link, silence };
    Kind kind;
    std::string name;     // in the private directory
    std::string content;  // text: the bytes; link: the host path it leads to
    long frames = 0;      // silence: its length in CD frames
};

struct DosboxPlan {
    std::string role;                     // "the installer", "the game": the program, to the user
    std::vector<Mount> mounts;
    DosPlace current;                     // on one of the mounts
    std::string command;                  // run as a line of a batch file
    bool sound = true;                    // false: DOSBox's own sound off
    // The configuration's layers, the later winning: the user's own DOSBox
    // file (empty: none), then the game's settings, then the command's own.
    std::string user_configuration;
    std::vector<DosboxSetting> settings;
    std::vector<PrivateFile> files{};     // the CD's: its cue sheets, their tracks, its images
    OwnLayer own{};  // the command's own layer, the companions and what is told before the run
};

struct WinePlan {
    std::string role;
    std::vector<std::string> arguments;  // Wine's executable first
    std::string directory;               // the program's working directory
    std::vector<std::string> environment;  // on top of ours
};

using Plan = std::variant<DosboxPlan, WinePlan>;

// The plan for the choice, emulator being the executable of the emulator
// that the settings name; or why there can be none.
Result<Plan> make_plan(const Choice& choice, const Game& game, const Host& host, const std::string& emulator);

// DOSBox knows a host name by itself only when it is a DOS name: at most
// eight characters, a dot and three more, of those DOS allows, in ASCII.
bool is_dos_name(const std::string& name);

} // namespace play
