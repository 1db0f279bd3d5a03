/*
 * Gathers in one go the facts about the host that a step is planned on. read_host reads the drive
 * table first, because the checks for names that differ in case and for CDs both start from the
 * drives' host directories in it. The names with a twin are appended to one list, along the
 * distribution's place and then along the place handed over, so a name on both ways can stand
 * there twice.
 */
#include "host.h"

#include <cstdlib>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "cd_mount.h"
#include "disc_image.h"
#include "sdl_cd_drives.h"

namespace play {

namespace {

// Whether another entry of directory has the name in another case.
bool has_case_twin(const std::string& directory, const std::string& name)
{
    // A directory that cannot be opened counts as having no twin, so an unreadable one adds
    // nothing to the list.
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return false;
    }
    bool twin = false;
    while (const dirent* entry = readdir(listing)) {
        // The name's own entry also matches without regard to case; the second test leaves it out.
        // For "Game", an entry "GAME" is a twin, "Game" is not.
        twin = twin || (strcasecmp(entry->d_name, name.c_str()) == 0 && name != entry->d_name);
    }
    closedir(listing);
    return twin;
}

void note_case_twins(const handover::DriveTable& table, const handover::DosPlace& place,
                     std::vector<handover::DosPlace>& twins)
{
    const handover::Drive* drive = table.drive(place.letter);
    if (drive == nullptr) {
        return;
    }
    std::string directory = drive->root;
    handover::DosPlace along{place.letter, {}};
    // The place takes the name before the check, since a twin is noted as the place it leads to;
    // the host directory takes it after, since the twin is sought beside the name. For D: with A,
    // then B, a twin of B is looked for in root/A and noted as D: with A, B.
    for (const std::string& name : place.below) {
        along.below.push_back(name);
        if (has_case_twin(directory, name)) {
            twins.push_back(along);
        }
        directory += "/" + name;
    }
}

// The user's own DOSBox configuration, the file DOSBox reads when it is
// given none: $HOME/.dosbox/<name>, when that is a regular file.
std::string user_dosbox_configuration(const std::string& name)
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return "";
    }
    std::string path = std::string(home) + "/.dosbox/" + name;
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? path : "";
}

MountedCd mounted_cd(const std::string& directory) { return {mounted_cd_label(directory), sdl_cd_number(directory)}; }

} // namespace

std::vector<handover::Drive> dosbox_drives(const handover::DriveTable& table)
{
    std::vector<handover::Drive> drives = table.drives;
    std::erase_if(drives, [](const handover::Drive& drive) { return drive.letter == 'Z'; });
    return drives;
}

Host read_host(const std::string& prefix, const std::string& distribution, const std::string& dosbox_configuration,
               const handover::DosState& handed_over)
{
    Host host{handover::read_drive_table(prefix), lies_on_cd(distribution),
              user_dosbox_configuration(dosbox_configuration), {}, display_environment()};
    note_case_twins(host.table, handover::place_on_drives(dosbox_drives(host.table), distribution),
                    host.case_twinned);
    // With nothing handed over there is no first place to take, so front() must not be reached.
    if (!handed_over.drives.empty()) {
        note_case_twins(host.table, handed_over.drives.front(), host.case_twinned);
    }
    if (host.distribution_on_cd) {
        host.distribution_cd = mounted_cd(distribution);
    }
    for (const handover::Drive& drive : dosbox_drives(host.table)) {
        if (lies_on_cd(drive.root)) {
            host.cd_drives[drive.letter] = mounted_cd(drive.root);
        }
    }
    return host;
}

} // namespace play
