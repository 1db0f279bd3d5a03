// The terminal's key decoder on arbitrary bytes, cut into reads at
// arbitrary places: every key it yields is one that a PC keyboard gives
// (never 0x0000, which stands for Ctrl-Break), and where the reads follow
// each other closely enough that no pending sequence times out, how the
// bytes were cut changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "decoded_keys.h"
#include "us_keyboard.h"

namespace {

[[noreturn]] void fail(const char* what, unsigned code = 0)
{
    std::fprintf(stderr, "key_decoder_fuzz: %s %04X\n", what, code);
    __builtin_trap();
}

std::uint8_t scan_of(std::uint16_t code) { return static_cast<std::uint8_t>(code >> 8); }

// The BIOS codes of a US keyboard: every character with its key, Ctrl with
// a letter or \ ] 6 -, any code page byte typed with Alt on the keypad,
// Alt with a key, and the keys without a character.
std::set<std::uint16_t> keyboard_codes()
{
    std::set<std::uint16_t> codes;
    for (int c = 0; c < 0x80; ++c) {
        codes.insert(us_key_code(static_cast<char>(c)));
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        codes.insert(static_cast<std::uint16_t>(scan_of(us_key_code(static_cast<char>(c))) << 8 | (c - 'a' + 1)));
    }
    codes.insert({0x2B1C, 0x1B1D, 0x071E, 0x0C1F, 0x0300, 0x0E08});
    for (int byte = 0x01; byte <= 0xFF; ++byte) {
        codes.insert(static_cast<std::uint16_t>(byte));
    }
    std::set<std::uint16_t> with_alt;
    for (std::uint16_t code : codes) {
        int scan = scan_of(code);
        if (scan != 0) {
            with_alt.insert(static_cast<std::uint16_t>((scan >= 0x02 && scan <= 0x0D ? scan + 0x76 : scan) << 8));
        }
    }
    codes.insert(with_alt.begin(), with_alt.end());
    codes.insert({0x011B, 0x0F00, 0x47E0, 0x48E0, 0x49E0, 0x4BE0, 0x4DE0, 0x4FE0, 0x50E0, 0x51E0, 0x52E0, 0x53E0,
                  0x4700, 0x4800, 0x4900, 0x4B00, 0x4C00, 0x4D00, 0x4F00, 0x5000, 0x5100, 0x5200, 0x5300,
                  0xE00D, 0xE02F, 0x372A, 0x4A2D, 0x4E2B, 0x8500, 0x8600});
    for (int f = 0; f < 10; ++f) {
        codes.insert(static_cast<std::uint16_t>(0x3B00 + (f << 8)));
    }
    codes.erase(0x0000);
    return codes;
}

void expect_keyboard_codes(const std::vector<std::uint16_t>& keys)
{
    static const std::set<std::uint16_t> codes = keyboard_codes();
    for (std::uint16_t key : keys) {
        if (codes.count(key) == 0) {
            fail("a code no keyboard gives:", key);
        }
    }
}

void append(std::vector<std::uint16_t>& keys, const std::vector<std::uint16_t>& more)
{
    expect_keyboard_codes(more);
    keys.insert(keys.end(), more.begin(), more.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string bytes = input.ConsumeRandomLengthString(4096);

    KeyDecoder whole;
    std::vector<std::uint16_t> at_once;
    append(at_once, fed(whole, bytes));

    // The same bytes in reads; before some reads the wait for the rest of
    // a sequence may run out, as on a slow link.
    KeyDecoder cut;
    std::vector<std::uint16_t> in_reads;
    bool timed_out = false;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = input.ConsumeIntegralInRange<std::size_t>(1, bytes.size() - at);
        if (input.ConsumeBool() && input.ConsumeBool() && cut.pending()) {
            append(in_reads, expired(cut));
            timed_out = true;
        }
        append(in_reads, fed(cut, std::string_view(bytes).substr(at, length)));
        at += length;
    }
    if (!timed_out && in_reads != at_once) {
        fail("the keys depend on where the reads were cut");
    }
    for (KeyDecoder* decoder : {&whole, &cut}) {
        expect_keyboard_codes(expired(*decoder));
        if (decoder->pending()) {
            fail("still pending after the wait ran out");
        }
    }
    return 0;
}
