// A user's DOSBox file of any bytes, read as DOSBox reads it: every setting
// taken is of a section and key that DOSBox knows, in lower case, its value
// trimmed and on one line; and the settings written back as a file of
// their own read back the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "dosbox_settings.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "dosbox_configuration_fuzz: %s\n", what);
    __builtin_trap();
}

const play::DosboxKeys& keys()
{
    static const play::DosboxKeys known = play::keys_of_configuration(
        "dosbox-0.74-3.conf", "[sdl]\nfullscreen=false\noutput=surface\n[render]\naspect=false\nscaler=normal2x\n"
                              "[sblaster]\nsbtype=sb16\nsbbase=220\nirq=7\n[midi]\nmidiconfig=\n[autoexec]\n");
    return known;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<play::DosboxEntry> entries = play::configuration_entries(text, &keys());
    std::string written;
    for (const play::DosboxEntry& entry : entries) {
        if (!keys().knows(entry.section, entry.key) || keys().default_value(entry.section, entry.key) == nullptr) {
            fail("a key that DOSBox lacks");
        }
        for (char c : entry.section + entry.key) {
            if (c >= 'A' && c <= 'Z') {
                fail("a name not in lower case");
            }
        }
        std::string_view value = entry.value;
        if (value.find('\n') != value.npos ||
            (!value.empty() && (std::string_view(" \r\t\f").find(value.front()) != value.npos ||
                                std::string_view(" \r\t\f").find(value.back()) != value.npos))) {
            fail("a value not trimmed or not on one line");
        }
        written += "[" + entry.section + "]\n" + entry.key + "=" + entry.value + "\n";
    }
    if (play::configuration_entries(written, &keys()) != entries) {
        fail("the settings written back read back otherwise");
    }
    return 0;
}
