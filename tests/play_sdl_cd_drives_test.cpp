// SDL 1.2's numbers for the host's CD drives, with the devices made up: no
// test can have a CD drive.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdl_cd_drives.h"

namespace {

using namespace play;

// A CD drive that opens, one whose device the user may not open, a disk,
// and a link to the first.
const std::map<std::string, DeviceProbe> DEVICES = {
    {"/dev/sr0", {true, true, true, true, 0x0b00}},   {"/dev/sr1", {true, true, false, false, 0x0b01}},
    {"/dev/sda", {true, true, true, false, 0x0800}},  {"/dev/cdrom", {true, true, true, true, 0x0b00}},
    {"/dev/scd0", {true, true, true, true, 0x0b00}},  {"/dev/loop0", {true, true, false, false, 0x0700}},
    {"/dev/sr2", {true, true, true, true, 0x0b02}},   {"/media/notadevice", {true, false, false, false, 0}},
};

// Runs sdl_cd_drives with DEVICES standing in for /dev and joins what it returns into one string,
// so that a single comparison checks the order, the paths and the playable flags. The paths in
// missing are taken out of the table for that call.
std::string numbered(const char* sdl_cdrom, const std::string& mtab, const std::string& fstab,
                     const std::vector<std::string>& missing = {})
{
    std::string line;
    for (const SdlCdDrive& drive :
         sdl_cd_drives(sdl_cdrom, mtab, fstab, [&](const std::string& path) {
             auto found = DEVICES.find(path);
             bool gone = found == DEVICES.end() || std::find(missing.begin(), missing.end(), path) != missing.end();
             return gone ? DeviceProbe{} : found->second;
         })) {
        line += (line.empty() ? "" : " ") + drive.path + (drive.playable ? "" : "(unplayable)");
    }
    return line;
}

TEST(PlaySdlCdDrives, NumbersTheDrivesAsSdlDoes)
{
    // The root's ext4 line gives no drive, while iso9660 and udf both do. The game's directory has
    // its blank written as \040, as the kernel writes it, so the fields still split at blanks.
    const std::string mtab = "/dev/sda1 / ext4 rw 0 0\n"
                             "/dev/sr1 /media/cdrom1 iso9660 ro 0 0\n"
                             "/dev/loop0 /mnt/game\\040cd iso9660 ro 0 0\n"
                             "/dev/sr2 /media/dvd udf ro 0 0\n";
    // None of these lines adds a drive to the first case: one is commented out, one repeats the
    // /dev/sr2 that mtab already gave, and one names no device path.
    const std::string fstab = "# /dev/sr2 /media/dvd iso9660 noauto 0 0\n"
                              "/dev/sr2\t/media/cdrom2\tiso9660\tnoauto,user 0 0\n"
                              "UUID=1234 /media/other iso9660 noauto 0 0\n";
    // In the third case the scan finds /dev/scd0, passes over /dev/sr0 as the same device 0x0b00,
    // skips /dev/sr1, which does not open, and goes on to /dev/sr2. In the fourth /dev/sr1 is
    // missing, which ends the run before /dev/sr2.
    struct Case {
        const char* what;
        const char* sdl_cdrom;
        std::string mtab, fstab;
        std::vector<std::string> missing;
        std::string drives;
    } cases[] = {
        {"/dev/cdrom first, then the mounted file systems, then fstab's; a device once, whatever leads to it",
         nullptr, mtab, fstab, {}, "/dev/cdrom /dev/sr1(unplayable) /dev/loop0(unplayable) /dev/sr2"},
        {"$SDL_CDROM alone, when it names a drive", "/dev/sda:/dev/sr2::/dev/sr0", mtab, fstab, {},
         "/dev/sr2 /dev/sr0"},
        {"and the tables when it names none", "/dev/sda:/dev/none", "", "", {"/dev/cdrom"},
         "/dev/scd0 /dev/sr2"},
        {"without any, the names scanned, each run to the first missing", nullptr, "", "",
         {"/dev/cdrom", "/dev/sr1"}, "/dev/scd0"},
        {"a file system's device that is no device is none", nullptr,
         "/media/notadevice /x iso9660 ro 0 0\n", "", {"/dev/cdrom", "/dev/scd0", "/dev/sr0"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numbered(c.sdl_cdrom, c.mtab, c.fstab, c.missing), c.drives) << c.what;
    }
}

TEST(PlaySdlCdDrives, OnlyADriveThatOpensPlays)
{
    // A drive's number is its place in the list. Device 0x0b01 is listed but not playable and
    // 0x0700 is not listed; both give -1.
    std::vector<SdlCdDrive> drives = {{"/dev/cdrom", 0x0b00, true}, {"/dev/sr1", 0x0b01, false}};
    EXPECT_EQ(sdl_playable_number(drives, 0x0b00), 0);
    EXPECT_EQ(sdl_playable_number(drives, 0x0b01), -1);
    EXPECT_EQ(sdl_playable_number(drives, 0x0700), -1);
    EXPECT_EQ(sdl_cd_number("/"), -1) << "the root file system is no CD's";
}

} // namespace
