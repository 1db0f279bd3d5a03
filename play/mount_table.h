// The kernel's tables of mounted file systems as text: the lines of
// /proc/self/mountinfo, /etc/mtab and /etc/fstab, whose fields are parted
// by blanks and hold a blank, a tab, a line end or a backslash as an octal
// escape ("\040").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace play {

// A line's fields, as they are written.
std::vector<std::string_view> mount_fields(std::string_view line);

// A field with its octal escapes undone.
std::string unescaped_mount_field(std::string_view field);

} // namespace play
