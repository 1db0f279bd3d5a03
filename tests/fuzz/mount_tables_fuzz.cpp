// The tables of mounted file systems and $SDL_CDROM as SDL 1.2 reads them,
// whatever they hold: the input is the variable, the mount table and the
// file system table, parted by NUL bytes; every name in them leads to a
// made-up device told by the name's bytes. SDL's drives come out at most
// 16, each device once, each a name that the input or SDL's own list gave.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

#include "mount_table.h"
#include "sdl_cd_drives.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "mount_tables_fuzz: %s\n", what);
    __builtin_trap();
}

// A device for any name: its kind and number from the name's bytes.
play::DeviceProbe made_up(const std::string& path)
{
    unsigned sum = 0;
    for (unsigned char c : path) {
        sum = sum * 31 + c;
    }
    return {sum % 7 != 0, sum % 5 != 0, sum % 3 != 0, sum % 2 != 0, sum % 11};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t first = input.find('\0'), second = first == std::string_view::npos ? first : input.find('\0', first + 1);
    if (second == std::string_view::npos) {
        return 0;
    }
    std::string variable(input.substr(0, first));
    std::string_view mtab = input.substr(first + 1, second - first - 1), fstab = input.substr(second + 1);
    std::vector<play::SdlCdDrive> drives =
        play::sdl_cd_drives(variable.empty() ? nullptr : variable.c_str(), mtab, fstab, made_up);
    if (drives.size() > 16) {
        fail("more than SDL's 16 drives");
    }
    std::set<std::uint64_t> numbers;
    for (const play::SdlCdDrive& drive : drives) {
        if (!numbers.insert(drive.number).second) {
            fail("a device counted twice");
        }
        bool named = input.find(drive.path) != std::string_view::npos || drive.path.starts_with("/dev/");
        for (std::string_view table : {mtab, fstab}) {
            for (std::size_t start = 0; start < table.size() && !named;) {
                std::size_t end = std::min(table.find('\n', start), table.size());
                std::vector<std::string_view> fields = play::mount_fields(table.substr(start, end - start));
                named = !fields.empty() && play::unescaped_mount_field(fields[0]) == drive.path;
                start = end + 1;
            }
        }
        if (!named) {
            fail("a drive that nothing named");
        }
        if (play::sdl_playable_number(drives, drive.number) >= 0 != drive.playable) {
            fail("a drive played that does not open, or one not played that does");
        }
    }
    return 0;
}
