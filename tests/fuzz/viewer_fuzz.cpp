// The text viewer on the headless console: arbitrary bytes as the file, an
// arbitrary screen size and arbitrary keys before the closing Esc. Every
// byte of video memory is given a value of its own first, so that Esc must
// give back the menu screen exactly and leave the memory off the screen as
// it was; the sanitizers catch any access outside the emulated memory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "headless_console.h"
#include "in_directory.h"
#include "install.h"
#include "pc.h"
#include "screen.h"

namespace {

constexpr std::uint16_t ESC = 0x011B;
// The viewer's own keys, their keypad twins that it ignores, and keys that
// mean something elsewhere, so that most scripted keys do something.
constexpr std::uint16_t NOTABLE_KEYS[] = {0x4800, 0x48E0, 0x5000, 0x50E0, 0x49E0, 0x51E0,
                                          0x4900, 0x5100, 0x1C0D, 0x1352, 0x0000, 0x1265};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "viewer_fuzz: %s\n", what);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InDirectory scratch(scratch_directory("viewer-fuzz"));
    FuzzedDataProvider input(data, size);
    HeadlessConsole console(input.ConsumeIntegralInRange(1, 300), input.ConsumeIntegralInRange(1, 300));
    int key_count = input.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < key_count; ++i) {
        std::uint16_t code = input.ConsumeBool() ? input.PickValueInArray(NOTABLE_KEYS)
                                                 : input.ConsumeIntegral<std::uint16_t>();
        console.script.push_back(HeadlessConsole::key(code));
    }
    console.script.push_back(HeadlessConsole::key(ESC));
    std::string text = input.ConsumeRemainingBytesAsString();
    std::FILE* file = std::fopen("readme.txt", "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
        fail("cannot write readme.txt");
    }

    pc_power_on(console);
    g_screen.hide_count = 0;
    g_attribute_escape = false;
    screen_init(0);
    std::uint8_t* video = pc_linear(VIDEO_MEMORY);
    for (std::uint32_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) {
        video[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    std::vector<std::uint8_t> before(video, video + VIDEO_MEMORY_SIZE);

    view_text_file("readme.txt");

    if (std::memcmp(video, before.data(), VIDEO_MEMORY_SIZE) != 0) {
        fail("Esc did not give back video memory as it was");
    }
    return 0;
}
