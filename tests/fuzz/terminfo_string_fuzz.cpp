// Terminfo parameterized strings on the console's check before tiparm: a
// string that it takes, tiparm fills in with any numbers without reading
// anything but them (a string read from a number crashes here), and what
// it gives is never longer than the check said.
//
// The terminfo library keeps every string that tiparm has analysed (the
// program fills in only the few of its description), about 240 bytes each.
// A run of this target grows by some 70 bytes an execution and outgrows
// libFuzzer's 2 GB limit after about four minutes, which it reports as
// out-of-memory; the test script's runs of a minute stay well under it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "terminal_caps.h"

// Last, for its macros are named as the capabilities are.
#include <term.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    int given = input.ConsumeIntegralInRange(1, 2);
    int a = input.ConsumeIntegral<int>();
    int b = given == 2 ? input.ConsumeIntegral<int>() : 0;
    std::string text = input.ConsumeRemainingBytesAsString();
    text.resize(std::strlen(text.c_str()));
    std::optional<std::size_t> length = filled_length(text, given);
    if (!length) {
        return 0;
    }
    const char* filled = tiparm(text.c_str(), a, b);
    if (filled == nullptr || std::strlen(filled) > *length) {
        std::fprintf(stderr, "terminfo_string_fuzz: %s gave %zu bytes, over %zu\n", text.c_str(),
                     filled == nullptr ? 0 : std::strlen(filled), *length);
        __builtin_trap();
    }
    return 0;
}
