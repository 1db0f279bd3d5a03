// What the play command knows of the host for one step: read once, just
// before the step is planned (plan.h), so that everything the plan decides
// agrees with itself. A DOS program may change the drive table, so every
// step reads it again.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "display_environment.h"
#include "dos_state.h"
#include "drive_table.h"
#include "own_dosbox_layer.h"

namespace play {

// A CD's file system, as DOSBox is given it for a CD-ROM drive.
struct MountedCd {
    std::string label;    // its volume identifier (disc_image.h's mounted_cd_label); empty: not known
    int sdl_drive = -1;   // the drive it is read from, as DOSBox's SDL numbers it (sdl_cd_drives.h); -1: none
                          // whose music DOSBox can play
    bool operator==(const MountedCd&) const = default;
};

struct Host {
    handover::DriveTable table;
    bool distribution_on_cd = false;     // the distribution directory lies on a CD's file system
    std::string user_dosbox_configuration;  // the user's own DOSBox file; empty: none
    // DOSBox knows a name by itself only when no other name beside it
    // differs from it only in case: the names that have such a twin, along
    // the places that the plan may choose, each as the place it leads to.
    std::vector<handover::DosPlace> case_twinned;
    DisplayEnvironment display;  // where DOSBox would draw
    MountedCd distribution_cd{};          // when the distribution directory lies on a CD's file system
    std::map<char, MountedCd> cd_drives{};  // the table's drives (but Z:) whose directories lie on one
    // What the command's own DOSBox layer is made from; read apart, for
    // DOSBox's runs alone (own_dosbox_layer.h).
    LayerFacts layer{};
};

// The drives DOSBox is given: the table's, but Z:, which DOSBox keeps for
// a drive of its own.
std::vector<handover::Drive> dosbox_drives(const handover::DriveTable& table);

// The host as a step sees it: the prefix's table, the CD, the user's DOSBox
// file (named by DOSBox's own configuration name), and the names' case
// along the distribution directory's place and the place handed over.
Host read_host(const std::string& prefix, const std::string& distribution, const std::string& dosbox_configuration,
               const handover::DosState& handed_over);

} // namespace play
