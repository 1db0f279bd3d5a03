// The distribution directory as DOSBox's CD-ROM drive. Many installers of
// CD games ask MSCDEX whether their drive is a CD-ROM drive and refuse to
// install from any other, so a directory on a CD, or one that the settings
// call a CD, is mounted as one (DOSBox's "mount -t cdrom", which emulates
// MSCDEX over a directory), and an image file is mounted with "imgmount
// -t iso".
#pragma once

#include <string>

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

} // namespace play
