// Cue sheets as found: whatever the text, the parser gives a sheet or a
// message naming the file, and the sheet that DOSBox is given for a parsed
// one parses again to the same tracks, in lines that DOSBox reads whole.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cue_sheet.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "cue_sheet_fuzz: %s\n", what);
    __builtin_trap();
}

constexpr std::size_t DOSBOX_LINE = 511;  // DOSBox 0.74 ends a cue sheet at a longer line

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > play::CUE_SHEET_LIMIT) {
        return 0;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto sheet = play::parse_cue_sheet(text, "GAME.CUE");
    if (!sheet) {
        if (sheet.failure().message.text().rfind("GAME.CUE", 0) != 0 || sheet.failure().status != play::FAILED) {
            fail("a failure that does not name the cue sheet");
        }
        return 0;
    }
    std::vector<play::ComposedFile> files;
    for (std::size_t i = 0; i < sheet->files.size(); ++i) {
        files.push_back({std::to_string(i + 1) + ".bin", i % 2 ? play::TrackKind::OGG : play::TrackKind::BINARY});
    }
    std::string composed = play::composed_cue_sheet(*sheet, files);
    for (std::size_t start = 0, end; start < composed.size(); start = end + 1) {
        end = composed.find('\n', start);
        if (end == std::string::npos || end - start > DOSBOX_LINE) {
            fail("a composed line that DOSBox cuts");
        }
    }
    auto again = play::parse_cue_sheet(composed, "OWN.CUE");
    if (!again) {
        fail("the composed sheet does not parse");
    }
    if (again->files.size() != sheet->files.size()) {
        fail("the composed sheet has other files");
    }
    for (std::size_t f = 0; f < sheet->files.size(); ++f) {
        const auto& before = sheet->files[f].tracks;
        const auto& after = again->files[f].tracks;
        if (before.size() != after.size()) {
            fail("a composed file has other tracks");
        }
        for (std::size_t t = 0; t < before.size(); ++t) {
            long moved = after[t].index1 - before[t].index1;
            if (after[t].number != before[t].number || after[t].mode != before[t].mode || moved < 0 || moved > 1) {
                fail("a composed track moved or changed");
            }
        }
    }
    return 0;
}
