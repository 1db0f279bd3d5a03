/*
 * Reads an ISO 9660 volume straight from an image or a CD device, and works out the labels that
 * DOS is to see. A DataTrack says where the sectors lie; Reader turns sector numbers into file
 * positions and checks the primary volume descriptor, from which read_volume takes label and size
 * and copy_launcher_texts takes the root directory to walk. For a directory in place of an image,
 * mounted_cd_label goes from the real path through the mount table to a device, and reads that
 * device with the same Reader or falls back on udev's names.
 */
#include "disc_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "drive_table.h"
#include "mount_table.h"
#include "regular_file.h"
#include "text.h"
#include "whole_file.h"

namespace play {

namespace {

constexpr long SECTOR = 2048;
// ISO 9660 leaves the first 16 sectors, 32768 bytes at 2048 each, to the system; the volume
// descriptors start after them.
constexpr long FIRST_DESCRIPTOR = 16;
constexpr std::size_t IDENTIFIER_BYTES = 31;  // of the 32, as DOSBox's MSCDEX copies them
// In lower case, because the names from the disc are lowered before they are compared; these are
// also the names of the files written.
constexpr std::string_view LAUNCHER_TEXTS[] = {"readme.txt", "bootdisk.txt"};

// Puts the value together byte by byte, so the host's byte order does not matter. Without the
// casts, bytes[3] << 24 would shift a signed int, and a byte of 0x80 or more would reach its sign
// bit. ISO 9660 stores these numbers in both orders, little-endian first, so this reads the first
// half.
std::uint32_t little32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

class Reader {
public:
    // A file, or with device, a block device, such as a CD drive.
    explicit Reader(const DataTrack& track, bool device = false) : track_(track)
    {
        if (!device) {
            Result<int> fd = open_regular_file(track.path);
            fd_ = fd ? *fd : -1;
            fault_ = fd ? Message() : fd.failure().message;
            return;
        }
        // A device that cannot be opened, or is no block device, leaves fault_ empty; the one
        // caller that passes device only asks whether there is a descriptor. O_NONBLOCK lets a CD
        // drive be opened without a disc ready in it.
        fd_ = open(track.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status;
        if (fd_ >= 0 && (fstat(fd_, &status) != 0 || !S_ISBLK(status.st_mode))) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Reader()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool opened() const { return fd_ >= 0; }
    const Message& fault() const { return fault_; }

    // Sector n's data; false with the fault that names the track's file.
    bool read(std::uint32_t n, unsigned char* data)
    {
        // In a raw MODE1 track at offset 0, sector 16 is read from 16 * 2352 + 16 = 37648. The
        // widening to long long comes before the multiplication, so that large images do not
        // overflow. pread keeps no file position, so sectors may be read in any order.
        off_t at = static_cast<off_t>(track_.offset + static_cast<long long>(n) * track_.sector_size + track_.header);
        ssize_t got = pread(fd_, data, SECTOR, at);
        // Kept apart from a read error: descriptor takes a file that is too short as one without a
        // volume, but reports an error as it is.
        ended_ = got >= 0 && got < SECTOR;
        if (got < 0) {
            fault_ = Message("cannot read ", track_.path, ": ", cause(errno));
        } else if (ended_) {
            fault_ = Message(track_.path, " ends before sector ", n, " of its CD's data track");
        }
        return got == SECTOR;
    }

    struct Descriptor {
        std::string identifier;  // the volume's, as MSCDEX gives it
        std::uint64_t size;
        std::uint32_t root, root_length;
    };

    // The primary volume descriptor, or why there is none.
    Result<Descriptor> descriptor()
    {
        if (!opened()) {
            return Failure{FAILED, fault_};
        }
        unsigned char pvd[SECTOR];
        bool read_whole = read(FIRST_DESCRIPTOR, pvd);
        if (!read_whole && !ended_) {
            return Failure{FAILED, fault_};
        }
        // A primary volume descriptor has type 1, the standard's identifier "CD001" and version 1.
        // After a short read the buffer is not fully set, so read_whole has to be tested first.
        if (!read_whole || pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0 || pvd[6] != 1) {
            return Failure{FAILED, Message(track_.path, " holds no ISO 9660 volume where its data track should be")};
        }
        std::string identifier(reinterpret_cast<const char*>(pvd + 40), IDENTIFIER_BYTES);
        identifier.erase(std::min(identifier.find('\0'), identifier.size()));
        // For an identifier of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0,
        // so the whole string is erased.
        identifier.erase(identifier.find_last_not_of(" \t\n\v\f\r") + 1);
        // The block size is the 16-bit number at 128 and the count of blocks the 32-bit one at 80;
        // the product needs 64 bits. The root directory's record starts at 156, with its extent at
        // 2 and its length at 10, as in the records that copy_launcher_texts walks.
        auto block = static_cast<std::uint64_t>(pvd[128] | pvd[129] << 8);
        return Descriptor{identifier, static_cast<std::uint64_t>(little32(pvd + 80)) * block, little32(pvd + 156 + 2),
                          little32(pvd + 156 + 10)};
    }

private:
    // A reference, not a copy: the DataTrack has to outlive the Reader.
    const DataTrack& track_;
    int fd_ = -1;
    Message fault_;
    bool ended_ = false;
};

// A file's name as DOSBox's isoDrive shows it: without its version
// (";1") and an empty extension's dot, eight before a longer extension,
// at most 12.
std::string dos_file_name(std::string_view identifier)
{
    std::string name(identifier.substr(0, identifier.find(';')));
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    // "LONGFILENAME.TXT" has its dot at 12, so the 4 characters from 8 on go and "LONGFILE.TXT" is
    // left.
    if (std::size_t dot = name.find('.'); dot != std::string::npos && dot > 8) {
        name.erase(8, dot - 8);
    }
    return name.substr(0, 12);
}

bool copy_extent(Reader& reader, std::uint32_t extent, std::uint32_t length, const std::string& path,
                 Message& why)
{
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        why = Message("cannot write ", path, ": ", cause(errno));
        return false;
    }
    unsigned char data[SECTOR];
    bool copied = true;
    for (std::uint32_t done = 0, n = extent; copied && done < length; done += SECTOR, ++n) {
        if (!reader.read(n, data)) {
            why = reader.fault();
            // The last sector is written only in part: a length of 5000 gives 2048, 2048 and 904
            // bytes. A length of 0 leaves an empty file.
            copied = false;
        } else if (std::size_t part = std::min<std::uint32_t>(SECTOR, length - done);
                   !handover::write_all(out, {reinterpret_cast<const char*>(data), part})) {
            why = Message("cannot write ", path, ": ", cause(errno));
            copied = false;
        }
    }
    // close can report a write that failed late, so its result counts too, but it does not replace
    // the reason of an earlier failure.
    if (close(out) != 0 && copied) {
        why = Message("cannot write ", path, ": ", cause(errno));
        copied = false;
    }
    return copied;
}

std::string real_path(const std::string& path) { return handover::resolved_path(path).value_or(""); }

} // namespace

DataTrack iso_data_track(const std::string& path) { return DataTrack{path, 0, SECTOR, 0}; }

DataTrack cue_data_track(const CueDisc& disc)
{
    // front() relies on what CueSheet promises, a track at least in each file, and on the sheet
    // having a file.
    const CueFile& file = disc.sheet.files.front();
    const CueTrack& first = file.tracks.front();
    if (!is_data(first.mode)) {
        return DataTrack{};
    }
    long size = sector_bytes(first.mode);
    long header = first.mode == TrackMode::MODE1_2352 ? 16 : first.mode == TrackMode::MODE2_2352 ? 24 : 0;
    // INDEX 01 is counted in frames, one sector each: at frame 150 a track of 2352-byte sectors
    // starts at byte 352800.
    return DataTrack{disc.paths.front(), static_cast<long long>(first.index1) * size, size, header};
}

std::string dos_volume_label(std::string_view identifier)
{
    std::string label;
    bool dot = false;
    for (std::size_t i = 0, left = 8; left > 0 && i < identifier.size();) {
        if (!dot && identifier[i] == '.') {
            // The dot itself is one of the 4, so three characters follow it: "GAME.DATA" becomes
            // "GAME.DAT".
            left = 4;
            dot = true;
        }
        label += identifier[i++];
        if (--left == 0 && !dot) {
            // After eight characters a dot is put in; the identifier's own dot at this place is
            // skipped first, or "ABCDEFGH.TXT" would get two.
            i += i < identifier.size() && identifier[i] == '.';
            label += '.';
            dot = true;
            left = 3;
        }
    }
    // "GAME." loses its dot, but with eight characters before it the label is 9 long and keeps it.
    if (!label.empty() && label.back() == '.' && label.size() != 9) {
        label.pop_back();
    }
    return label;
}

Result<Volume> read_volume(const DataTrack& track)
{
    Reader reader(track);
    auto descriptor = reader.descriptor();
    if (!descriptor) {
        return descriptor.failure();
    }
    return Volume{descriptor->identifier, dos_volume_label(descriptor->identifier), descriptor->size};
}

Result<std::vector<std::string>> copy_launcher_texts(const DataTrack& track, const std::string& directory)
{
    Reader reader(track);
    auto descriptor = reader.descriptor();
    if (!descriptor) {
        return descriptor.failure();
    }
    std::vector<std::string> copied;
    unsigned char sector[SECTOR];
    // Rounded up, so that a last sector filled only in part is read too.
    std::uint32_t sectors = (descriptor->root_length + SECTOR - 1) / SECTOR;
    for (std::uint32_t s = 0; s < sectors; ++s) {
        if (!reader.read(descriptor->root + s, sector)) {
            return Failure{FAILED, reader.fault()};
        }
        // No record crosses a sector's end; a length byte of 0 says that the rest of the sector is
        // unused, and the walk goes on with the next sector.
        for (std::size_t at = 0; at < SECTOR && sector[at] != 0 && at + sector[at] <= SECTOR; at += sector[at]) {
            const unsigned char* record = sector + at;
            std::size_t length = record[0], name_length = record[32];
            // DOSBox stops at a record it cannot take: extended attributes,
            // interleaving, or a name longer than the record.
            if (record[1] != 0 || record[26] != 0 || record[27] != 0 || length < 33 + name_length) {
                return copied;
            }
            // Bit 0x02 marks a directory. The continue still steps on by the record's length.
            if ((record[25] & 0x02) != 0 || name_length > 200) {
                continue;
            }
            std::string name = ascii_lower(dos_file_name(std::string_view(reinterpret_cast<const char*>(record + 33), name_length)));
            for (std::string_view text : LAUNCHER_TEXTS) {
                // The first record of a name wins; a later one that shortens to the same name does
                // not overwrite its copy.
                if (name == text && std::find(copied.begin(), copied.end(), text) == copied.end()) {
                    Message why;
                    if (!copy_extent(reader, little32(record + 2), little32(record + 10), directory + "/" + std::string(text),
                                     why)) {
                        return Failure{FAILED, why};
                    }
                    copied.emplace_back(text);
                }
            }
        }
    }
    return copied;
}

std::string directory_cd_label(std::string_view setting, std::string_view mounted, std::string_view name)
{
    std::string_view source = !setting.empty() ? setting : !mounted.empty() ? mounted : name;
    std::string label;
    for (char c : source) {
        // Counts the characters kept, not those read, so the bytes left out take no room: "Für CD"
        // gives "FR_CD".
        if (label.size() == 11) {
            break;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            continue;
        }
        if (c >= 'a' && c <= 'z') {
            label += static_cast<char>(c - 'a' + 'A');
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos) {
            label += c;
        } else {
            label += '_';
        }
    }
    return label;
}

std::string cd_device_of(std::string_view mountinfo, std::string_view path)
{
    std::string device;
    std::size_t longest = 0;
    for (const std::string& line : lines_of(mountinfo)) {
        std::vector<std::string_view> fields = mount_fields(line);
        auto separator = std::find(fields.begin(), fields.end(), "-");
        // The number of optional fields before the "-" varies, so the type and the device are
        // found from it: they are the two fields after it.
        if (fields.size() < 5 || separator == fields.end() || fields.end() - separator < 3) {
            continue;
        }
        std::string point = unescaped_mount_field(fields[4]);
        std::string_view type = separator[1];
        // The "/" check after the prefix keeps a mount at "/media/cd" from matching
        // "/media/cdrom". The root needs its own case, as its mount point already ends in the
        // slash.
        bool below = path == point || point == "/" ||
                     (path.size() > point.size() && path.substr(0, point.size()) == point && path[point.size()] == '/');
        // The deepest mount decides, and of several on one point the last listed, which covers the
        // others. One that is no CD clears the device found before.
        if (below && point.size() >= longest) {
            longest = point.size();
            device = type == "iso9660" || type == "udf" ? unescaped_mount_field(separator[2]) : "";
        }
    }
    return device;
}

std::string udev_label(std::string_view name)
{
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.substr(i, 2) == "\\x" && i + 3 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            label += static_cast<char>(std::stoi(std::string(name.substr(i + 2, 2)), nullptr, 16));
            // With the loop's own step this passes the escape's four characters. An incomplete
            // escape is copied as it stands.
            i += 3;
        } else {
            label += name[i];
        }
    }
    return label;
}

std::string mounted_cd_label(const std::string& directory)
{
    // The mount table is matched by prefix, so links in the path have to be resolved first.
    std::string real = real_path(directory);
    if (real.empty()) {
        return "";
    }
    Result<std::string> mountinfo = read_regular_file("/proc/self/mountinfo", 1 << 20);
    if (!mountinfo) {
        return "";
    }
    std::string device = cd_device_of(*mountinfo, real);
    if (device.empty()) {
        return "";
    }
    if (auto descriptor = Reader(iso_data_track(device), true).descriptor()) {
        return descriptor->identifier;
    }
    std::string by_label = "/dev/disk/by-label";
    std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(by_label.c_str()), closedir);
    std::string real_device = real_path(device);
    // The test of real_device matters: real_path gives "" for a link that leads nowhere, which
    // would otherwise equal a device that could not be resolved.
    while (entries && !real_device.empty()) {
        const dirent* entry = readdir(entries.get());
        if (entry == nullptr) {
            break;
        }
        if (entry->d_name[0] != '.' && real_path(by_label + "/" + entry->d_name) == real_device) {
            return udev_label(entry->d_name);
        }
    }
    return "";
}

} // namespace play
