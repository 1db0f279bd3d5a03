/*
 * Composes the CD-ROM mounts of a run and the private files that they need. cd_drives first puts
 * the game's CD on the free letter, as a directory or as images that give_disc names and lists as
 * links, silence or text. It then joins the host's CDs on neighbouring letters and sorts the
 * result. Apart from that, the file system is asked whether a directory lies on a CD, where that
 * CD's root is, and whether a file is an ISO 9660 image.
 */
#include "cd_mount.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "drive_table.h"
#include "regular_file.h"

namespace play {

namespace {

// From linux/magic.h.
constexpr long long ISOFS_SUPER_MAGIC = 0x9660;
constexpr long long UDF_SUPER_MAGIC = 0x15013346;

constexpr off_t VOLUME_DESCRIPTORS = 16 * 2048;

// Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name.
std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

Mount directory_cd(char letter, const std::string& root, const std::string& cdlabel, const MountedCd& mounted)
{
    return Mount{letter, root, Mount::Kind::cdrom, directory_cd_label(cdlabel, mounted.label, name_of(root)),
                 mounted.sdl_drive, {}};
}

// Disc n's files: an ISO linked, a cue sheet composed with its files
// linked, or made silence.
void give_disc(const Disc& disc, int n, std::vector<std::string>& images, std::vector<PrivateFile>& files)
{
    std::string name = "cd" + std::to_string(n);
    if (!disc.cue) {
        images.push_back(name + ".iso");
        files.push_back({PrivateFile::Kind::link, images.back(), disc.image});
        return;
    }
    std::vector<ComposedFile> composed;
    for (std::size_t i = 0; i < disc.given.size(); ++i) {
        const GivenFile& given = disc.given[i];
        // The second file of disc 1 becomes cd1-2.ogg or cd1-2.bin. The cue sheet composed below
        // names the files by this same list, so both must keep the order of disc.given.
        composed.push_back({name + "-" + std::to_string(i + 1) + (given.kind == TrackKind::OGG ? ".ogg" : ".bin"),
                            given.kind});
        files.push_back(given.path.empty() ? PrivateFile{PrivateFile::Kind::silence, composed.back().name, "",
                                                         given.silence}
                                           : PrivateFile{PrivateFile::Kind::link, composed.back().name, given.path});
    }
    images.push_back(name + ".cue");
    files.push_back({PrivateFile::Kind::text, images.back(), composed_cue_sheet(disc.sheet, composed)});
}

} // namespace

bool is_cd_file_system(long long type) { return type == ISOFS_SUPER_MAGIC || type == UDF_SUPER_MAGIC; }

bool lies_on_cd(const std::string& directory)
{
    struct statfs status;
    return statfs(directory.c_str(), &status) == 0 && is_cd_file_system(static_cast<long long>(status.f_type));
}

Result<> check_iso_image(const std::string& path)
{
    Result<int> fd = open_regular_file(path);
    if (!fd) {
        return fd.failure();
    }
    char identifier[6] = {};
    // The signature follows a type byte, hence identifier + 1 below. A file shorter than 32774
    // bytes gives a short read and is refused.
    bool read_whole = pread(*fd, identifier, 6, VOLUME_DESCRIPTORS) == 6;
    close(*fd);
    if (!read_whole || std::memcmp(identifier + 1, "CD001", 5) != 0) {
        return Failure{FAILED, Message(path, " is not an ISO 9660 image")};
    }
    return {};
}

std::optional<Volume> mounted_cd_volume(const std::string& directory, std::string& below)
{
    struct statfs file_system;
    struct stat status;
    // Symbolic links must be resolved first, as the walk below goes up by cutting the path's text.
    std::optional<std::string> real = handover::resolved_path(directory);
    if (!real || statfs(real->c_str(), &file_system) != 0 ||
        !is_cd_file_system(static_cast<long long>(file_system.f_type)) || ::stat(real->c_str(), &status) != 0) {
        return std::nullopt;
    }
    // The file system's root: the last directory up the path on its device.
    std::string root = *real;
    // Climbs while the parent is on the same device. For /media/cd/games/x on a CD mounted at
    // /media/cd, it passes /media/cd/games and stops at /media/cd, since /media has another
    // device. The max keeps the slash when the parent is the root directory.
    for (struct stat parent; root != "/";) {
        std::string up = root.substr(0, std::max<std::size_t>(root.rfind('/'), 1));
        if (::stat(up.c_str(), &parent) != 0 || parent.st_dev != status.st_dev) {
            break;
        }
        root = up;
    }
    // In that example below is /games/x; it is empty when the directory is the CD's root itself.
    below = root == "/" ? *real : real->substr(root.size());
    std::string identifier = mounted_cd_label(*real);
    return Volume{identifier, dos_volume_label(identifier),
                  static_cast<std::uint64_t>(file_system.f_blocks) * static_cast<std::uint64_t>(file_system.f_bsize)};
}

bool CdDrives::takes(char letter) const
{
    return std::any_of(mounts.begin(), mounts.end(), [&](const Mount& mount) { return mount.letter == letter; });
}

Result<CdDrives> cd_drives(const Game& game, const Host& host, char free)
{
    const Settings& settings = game.settings;
    // Images win over the cdrom setting: a game with discs is never mounted as a directory.
    bool directory = game.discs.empty() && (settings.cdrom == Settings::Cdrom::yes ||
                                            (settings.cdrom == Settings::Cdrom::detected && host.distribution_on_cd));
    CdDrives cd;
    if (directory || !game.discs.empty()) {
        if (free == 0) {
            return Failure{FAILED, Message("no drive letter is left for the CD-ROM drive")};
        }
        cd.game_letter = free;
        if (directory) {
            cd.mounts.push_back(directory_cd(free, game.distribution, settings.cdlabel.value, host.distribution_cd));
        } else {
            // All discs share this one mount and so one letter; the order of game.discs is the
            // order in which they are changed.
            Mount images{free, "", Mount::Kind::image, "", -1, {}};
            for (std::size_t i = 0; i < game.discs.size(); ++i) {
                give_disc(game.discs[i], static_cast<int>(i + 1), images.images, cd.files);
            }
            cd.mounts.push_back(images);
        }
    }
    // The letter that the run grows from: the game's CD, else the first of the host's CD drives,
    // else 0, which joins nothing.
    char first = cd.game_letter != 0 ? cd.game_letter : host.cd_drives.empty() ? 0 : host.cd_drives.begin()->first;
    // Mounts the host's CD at that letter. False, when it has none, the table lacks the drive or
    // the letter is taken, ends the walk in that direction.
    auto join = [&](char letter) {
        auto mounted = host.cd_drives.find(letter);
        const handover::Drive* drive = host.table.drive(letter);
        if (mounted == host.cd_drives.end() || drive == nullptr || cd.takes(letter)) {
            return false;
        }
        cd.mounts.push_back(directory_cd(letter, drive->root, "", mounted->second));
        return true;
    };
    if (first != 0) {
        // The result is left unused: on the game's own letter join gives false, yet its neighbours
        // must still be tried.
        join(first);
        // With the game's CD on D and host CDs on C, E and G, the walk down adds C and the walk up
        // adds E, then stops at F, so G is not mounted here. Z is not tried, as DOSBox keeps its
        // own drive there.
        for (char letter = static_cast<char>(first - 1); letter >= 'A' && join(letter); --letter) {
        }
        for (char letter = static_cast<char>(first + 1); letter <= 'Y' && join(letter); ++letter) {
        }
    }
    // Mounts were added from the middle outwards, D, C, E in that example, but must be handed over
    // in letter order.
    std::sort(cd.mounts.begin(), cd.mounts.end(), [](const Mount& a, const Mount& b) { return a.letter < b.letter; });
    return cd;
}

std::optional<Message> disc_change_notice(const DosboxPlan& plan)
{
    for (const Mount& mount : plan.mounts) {
        if (mount.kind == Mount::Kind::image && mount.images.size() > 1) {
            return Message("the game's CD has ", mount.images.size(), " discs in drive ", mount.letter,
                           ":, disc 1 first: Ctrl-F4 in DOSBox's window changes the disc");
        }
    }
    return std::nullopt;
}

} // namespace play
