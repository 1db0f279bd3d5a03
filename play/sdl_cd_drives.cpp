/*
 * Lists the CD drives in a fixed order of search and finds the one that holds a directory's file
 * system. A drive's place in the list is its number, so the order of the checks and the dropping
 * of repeats decide the result. The search takes its probe as a function and the mount tables as
 * text; sdl_cd_number hands it those of the running system.
 */
#include "sdl_cd_drives.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mount_table.h"
#include "regular_file.h"
#include "text.h"

namespace play {

namespace {

constexpr std::size_t MOST_DRIVES = 16;
constexpr std::size_t TABLE_LIMIT = 1 << 20;

class Finder {
public:
    explicit Finder(const ProbeDevice& probe) : probe_(probe) {}

    // Whether the name exists; a CD drive is added unless already there.
    bool check(const std::string& path, bool iso9660_mount = false)
    {
        DeviceProbe probe = probe_(path);
        // A device that opens must also answer as a CD drive; one that does not open counts only
        // when a mount table names it, and is listed as not playable.
        bool drive = probe.device && ((probe.opens && probe.answers) || (!probe.opens && iso9660_mount));
        // One drive can have several names, such as a link /dev/cdrom to /dev/sr0; its device
        // number gives it away, and the first name found stays.
        bool known = false;
        for (const SdlCdDrive& found : drives_) {
            known = known || found.number == probe.number;
        }
        if (probe.exists && drive && !known && drives_.size() < MOST_DRIVES) {
            drives_.push_back({path, probe.number, probe.opens && probe.answers});
        }
        return probe.exists;
    }

    // The devices of a table's iso9660 file systems.
    void check_mounts(std::string_view table)
    {
        for (const std::string& line : lines_of(table)) {
            std::vector<std::string_view> fields = mount_fields(line);
            if (fields.size() >= 3 && fields[0][0] != '#' && fields[2] == "iso9660") {
                check(unescaped_mount_field(fields[0]), true);
            }
        }
    }

    // From first (a letter or a digit) on, up to the first that is missing.
    void scan(const std::string& prefix, char first)
    {
        // Only a missing name ends the scan: when /dev/hda is a hard disk, it is not added, but
        // /dev/hdb is still tried.
        for (char c = first; check(prefix + c); ++c) {
        }
    }

    std::vector<SdlCdDrive>& drives() { return drives_; }

private:
    const ProbeDevice& probe_;
    std::vector<SdlCdDrive> drives_;
};

DeviceProbe probe_device(const std::string& path)
{
    DeviceProbe probe;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        return probe;
    }
    probe.exists = true;
    probe.device = S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
    probe.number = static_cast<std::uint64_t>(status.st_rdev);
    if (!probe.device) {
        return probe;
    }
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    probe.opens = fd >= 0;
    if (probe.opens) {
        cdrom_subchnl channel{};
        channel.cdsc_format = CDROM_MSF;
        // These errors count as an answer too, so that a drive without a disc (ENOMEDIUM) is still
        // found. errno is read right after the failed ioctl, before close can change it.
        probe.answers = ioctl(fd, CDROMSUBCHNL, &channel) == 0 || errno == EIO || errno == ENOENT ||
                        errno == EINVAL || errno == ENOMEDIUM;
        close(fd);
    }
    return probe;
}

std::string table_text(const char* path)
{
    Result<std::string> text = read_regular_file(path, TABLE_LIMIT);
    // A table that cannot be read, or is over the limit, counts as one without mounts.
    return text ? *text : "";
}

} // namespace

std::vector<SdlCdDrive> sdl_cd_drives(const char* sdl_cdrom, std::string_view mtab, std::string_view fstab,
                                      const ProbeDevice& probe)
{
    Finder finder(probe);
    if (sdl_cdrom != nullptr) {
        std::string_view list = sdl_cdrom;
        // With "/dev/sr0:/dev/sr1", 17 characters long, end is 8, then 17; start becomes 18 and
        // the loop ends.
        for (std::size_t start = 0; start <= list.size();) {
            std::size_t end = std::min(list.find(':', start), list.size());
            finder.check(std::string(list.substr(start, end - start)));
            start = end + 1;
        }
        if (!finder.drives().empty()) {
            return finder.drives();
        }
    }
    finder.check("/dev/cdrom");
    finder.check_mounts(mtab);
    finder.check_mounts(fstab);
    if (finder.drives().empty()) {
        finder.check("/dev/cdrom");
        finder.scan("/dev/hd", 'a');
        finder.scan("/dev/scd", '0');
        finder.scan("/dev/sr", '0');
    }
    return finder.drives();
}

int sdl_playable_number(const std::vector<SdlCdDrive>& drives, std::uint64_t device)
{
    for (std::size_t i = 0; i < drives.size(); ++i) {
        if (drives[i].number == device) {
            // A drive that is not playable gives -1 but keeps its place, so that those after it
            // keep their numbers: behind one such drive, a playable second is still 1.
            return drives[i].playable ? static_cast<int>(i) : -1;
        }
    }
    return -1;
}

int sdl_cd_number(const std::string& directory)
{
    struct stat status;
    if (::stat(directory.c_str(), &status) != 0) {
        return -1;
    }
    std::vector<SdlCdDrive> drives =
        sdl_cd_drives(std::getenv("SDL_CDROM"), table_text("/etc/mtab"), table_text("/etc/fstab"), probe_device);
    // The device a mounted disc's files lie on (st_dev) is the drive's own number (st_rdev in the
    // probe), which is what makes the two comparable.
    return sdl_playable_number(drives, static_cast<std::uint64_t>(status.st_dev));
}

} // namespace play
