// The system's keyboard settings and the X server's rules names, of any
// bytes: what they give is one layout and one variant (the first of a
// list, in lower case), and the DOS layout it maps to is one of
// DOSBox's short names or none.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "keyboard_layout.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "keyboard_settings_fuzz: %s\n", what);
    __builtin_trap();
}

void check(const play::XkbLayout& layout)
{
    for (const std::string& part : {layout.layout, layout.variant}) {
        if (part.find(',') != std::string::npos || part.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") !=
                                                                          std::string::npos) {
            fail("not the first name, or not in lower case");
        }
    }
    std::string dos = play::dos_keyboard_layout(layout);
    if (dos.size() > 5 || dos.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos) {
        fail("not a DOS layout's name");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check(play::layout_of_keyboard_settings(text));
    check(play::layout_of_rules_names(text));
    return 0;
}
