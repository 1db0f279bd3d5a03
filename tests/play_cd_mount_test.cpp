/*
 * Tests how a CD's file system is told by its type number, and how an ISO 9660 image is told by
 * its content and not by a name that ends in .iso. The images are written into a temporary
 * directory as blank leading sectors followed by the first bytes of a descriptor.
 */
#include <string>

#include <gtest/gtest.h>

#include "cd_mount.h"
#include "host_files.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

class PlayCdMount : public InTempDirectory {};

// A CD's file system is told by its type alone: a test cannot mount one.
TEST_F(PlayCdMount, TheCdromDrive)
{
    EXPECT_TRUE(is_cd_file_system(0x9660));      // ISO 9660
    EXPECT_TRUE(is_cd_file_system(0x15013346));  // UDF
    for (long long other : {0xEF53LL, 0x01021994LL, 0x58465342LL, 0x6969LL, 0LL}) {  // ext4, tmpfs, XFS, NFS
        EXPECT_FALSE(is_cd_file_system(other)) << other;
    }
    EXPECT_FALSE(lies_on_cd(path("")));

    // ISO 9660 descriptors begin at sector 16, and 16 * 2048 = 32768, so the type byte and CD001
    // come right after these zeros.
    std::string image(32 * 1024, '\0');
    write_host_file(path("short.iso"), image + "\x01" "CD00");
    write_host_file(path("game.iso"), image + "\x01" "CD001\x01");
    write_host_file(path("other.iso"), image + "\x01" "XD001\x01");
    fs::create_directories(path("folder.iso"));
    EXPECT_TRUE(check_iso_image(path("game.iso")));
    EXPECT_EQ(check_iso_image(path("short.iso")).failure().message.text(), path("short.iso") + " is not an ISO 9660 image");
    EXPECT_EQ(check_iso_image(path("other.iso")).failure().message.text(), path("other.iso") + " is not an ISO 9660 image");
    EXPECT_EQ(check_iso_image(path("folder.iso")).failure().message.text(), path("folder.iso") + " is not a regular file");
    EXPECT_EQ(check_iso_image(path("none.iso")).failure().message.text(), "cannot read " + path("none.iso") + ": No such file or directory");
}

} // namespace
