#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoded_keys.h"

namespace {

// What a decoder makes of the bytes once the terminal has gone quiet.
Keys decode(KeyDecoder& decoder, const std::string& bytes)
{
    Keys keys = fed(decoder, bytes);
    Keys late = expired(decoder);
    keys.insert(keys.end(), late.begin(), late.end());
    return keys;
}

Keys decode(const std::string& bytes)
{
    KeyDecoder decoder;
    return decode(decoder, bytes);
}

struct KeyCase {
    std::string bytes;
    std::uint16_t code;
};

std::string printable(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        text += c == 0x1B ? std::string("ESC") : c < 0x20 || c >= 0x7F ? "\\x" + std::to_string(c) : std::string(1, static_cast<char>(c));
    }
    return text;
}

// Every form of each key that the terminals of the xterm and VT family send
// (with the Linux console's and rxvt's own), and the characters.
const KeyCase key_cases[] = {
    {"\x1b", 0x011B}, {"\r", 0x1C0D}, {"\n", 0x1C0D}, {"\x7f", 0x0E08}, {"\b", 0x0E08}, {"\t", 0x0F09},
    {"\x1b[A", 0x48E0}, {"\x1bOA", 0x48E0}, {"\x1b[1;5A", 0x48E0},
    {"\x1b[B", 0x50E0}, {"\x1bOB", 0x50E0},
    {"\x1b[D", 0x4BE0}, {"\x1bOD", 0x4BE0},
    {"\x1b[C", 0x4DE0}, {"\x1bOC", 0x4DE0}, {"\x1b[1;2C", 0x4DE0},
    {"\x1b[H", 0x47E0}, {"\x1bOH", 0x47E0}, {"\x1b[1~", 0x47E0}, {"\x1b[7~", 0x47E0},
    {"\x1b[F", 0x4FE0}, {"\x1bOF", 0x4FE0}, {"\x1b[4~", 0x4FE0}, {"\x1b[8~", 0x4FE0},
    {"\x1b[5~", 0x49E0}, {"\x1b[5;5~", 0x49E0}, {"\x1b[6~", 0x51E0},
    {"\x1b[2~", 0x52E0}, {"\x1b[3~", 0x53E0},
    {"\x1bOP", 0x3B00}, {"\x1b[11~", 0x3B00}, {"\x1b[[A", 0x3B00}, {"\x1b[1;2P", 0x3B00}, {"\x1bO2P", 0x3B00},
    {"\x1bOQ", 0x3C00}, {"\x1b[12~", 0x3C00}, {"\x1b[[B", 0x3C00},
    {"\x1bOR", 0x3D00}, {"\x1b[13~", 0x3D00}, {"\x1b[[C", 0x3D00},
    {"\x1bOS", 0x3E00}, {"\x1b[14~", 0x3E00}, {"\x1b[[D", 0x3E00},
    {"\x1b[15~", 0x3F00}, {"\x1b[[E", 0x3F00},
    {"\x1b[17~", 0x4000}, {"\x1b[18~", 0x4100}, {"\x1b[19~", 0x4200}, {"\x1b[20~", 0x4300}, {"\x1b[21~", 0x4400},
    {"\x1b[23~", 0x8500}, {"\x1b[24~", 0x8600},
    // The numeric keypad in application mode, read as with Num Lock off.
    {"\x1bOx", 0x4800}, {"\x1bOr", 0x5000}, {"\x1bOt", 0x4B00}, {"\x1bOv", 0x4D00},
    {"\x1bOy", 0x4900}, {"\x1bOs", 0x5100}, {"\x1bOw", 0x4700}, {"\x1bOq", 0x4F00},
    {"\x1bOp", 0x5200}, {"\x1bOn", 0x5300}, {"\x1bOu", 0x4C00}, {"\x1b[E", 0x4C00}, {"\x1b[G", 0x4C00},
    {"\x1bOM", 0xE00D}, {"\x1bOk", 0x4E2B}, {"\x1bOm", 0x4A2D}, {"\x1bOj", 0x372A}, {"\x1bOo", 0xE02F},
    {"\x1b[Z", 0x0F00},
    // Characters: the menu's letters in both cases, digits, punctuation.
    {"I", 0x1749}, {"i", 0x1769}, {"P", 0x1950}, {"p", 0x1970}, {"R", 0x1352}, {"r", 0x1372},
    {"B", 0x3042}, {"b", 0x3062}, {"E", 0x1245}, {"e", 0x1265}, {"q", 0x1071},
    {" ", 0x3920}, {"1", 0x0231}, {"!", 0x0221}, {"~", 0x297E}, {"/", 0x352F}, {"?", 0x353F},
    // Ctrl with a key, and Alt as Esc before it.
    {"\x01", 0x1E01}, {"\x1a", 0x2C1A}, {"\x1c", 0x2B1C}, {"\x1f", 0x0C1F}, {std::string(1, '\0'), 0x0300},
    {"\x1bx", 0x2D00}, {"\x1b" "1", 0x7800}, {"\x1b=", 0x8300}, {"\x1b\x7f", 0x0E00},
    // Characters of the code page typed in UTF-8.
    {"\xc3\xa9", 0x0082}, {"\xc2\xa3", 0x009C}, {"\xe2\x96\x91", 0x00B0}, {"\xc2\xa0", 0x00FF},
};

TEST(KeyDecoder, DecodesEveryFormOfEachKey)
{
    for (const KeyCase& key : key_cases) {
        EXPECT_EQ(decode(key.bytes), Keys{key.code}) << printable(key.bytes);
    }
}

TEST(KeyDecoder, DecodesAKeyWhereverTheReadsSplitIt)
{
    for (const KeyCase& key : key_cases) {
        for (std::size_t split = 1; split < key.bytes.size(); ++split) {
            KeyDecoder decoder;
            Keys keys = fed(decoder, key.bytes.substr(0, split));
            EXPECT_TRUE(keys.empty()) << printable(key.bytes) << " split at " << split;
            EXPECT_EQ(decode(decoder, key.bytes.substr(split)), Keys{key.code})
                << printable(key.bytes) << " split at " << split;
        }
    }
}

TEST(KeyDecoder, KeysInOneReadComeOutInOrder)
{
    EXPECT_EQ(decode("a\x1b[A\x1bOPb\r\x1b[6~"), (Keys{0x1E61, 0x48E0, 0x3B00, 0x3062, 0x1C0D, 0x51E0}));
    // Esc typed twice, and Esc before a key sequence.
    EXPECT_EQ(decode("\x1b\x1b"), (Keys{0x011B, 0x011B}));
    EXPECT_EQ(decode("\x1b\x1b[B"), (Keys{0x011B, 0x50E0}));
}

TEST(KeyDecoder, EscAloneWaitsUntilTheCallerGivesUp)
{
    KeyDecoder decoder;
    EXPECT_TRUE(fed(decoder, "\x1b").empty());
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(expired(decoder), Keys{0x011B});
    EXPECT_FALSE(decoder.pending());
    EXPECT_TRUE(expired(decoder).empty());

    // A sequence cut off is dropped; what follows is read afresh.
    EXPECT_TRUE(fed(decoder, "\x1b[1;").empty());
    EXPECT_TRUE(decoder.pending());
    EXPECT_TRUE(expired(decoder).empty());
    EXPECT_EQ(fed(decoder, "x"), Keys{0x2D78});
}

TEST(KeyDecoder, SwallowsWhatIsNoKeyWhole)
{
    // Terminal reports, mouse and paste brackets, unknown keys and stray
    // bytes: nothing of them comes out, and the key after them does.
    const std::string sequences[] = {
        "\x1b[?1;2c", "\x1b[>0;95;0c", "\x1b[12;40R", "\x1b[<0;10;5M", "\x1b[I", "\x1b[O",
        "\x1b[200~", "\x1b[201~", "\x1b[99~", "\x1b[9999999999999~", "\x1b[1 q", "\x1b[97;5u",
        "\x1bOz", "\x1b[[Z", "\xff", "\x80", "\xc3", "\xe2\x82\xac" /* the euro sign */,
    };
    for (const std::string& sequence : sequences) {
        EXPECT_EQ(decode(sequence + "z"), Keys{0x2C7A}) << printable(sequence);
    }
}

TEST(KeyDecoder, AControlByteEndsASequenceAndCounts)
{
    EXPECT_EQ(decode("\x1b[1\r"), Keys{0x1C0D});
    EXPECT_EQ(decode("\x1bO\t"), Keys{0x0F09});
    EXPECT_EQ(decode("\x1b[2\x1b[A"), Keys{0x48E0});
    EXPECT_EQ(decode("\xc3\x1b[B"), Keys{0x50E0});
}

// Arbitrary bytes, as a fuzzer would send them: whatever the splits, the
// keys are the same; the decoder is never stuck; and it never makes the
// code that stands for Ctrl-Break.
TEST(KeyDecoder, ArbitraryBytesInArbitraryPieces)
{
    std::mt19937 random(437);
    const std::string alphabet = "\x1b[O;0123456789~ABCDPQRSHFxq?<\r\x7f\xc3\xa9\xe2\x96\x91\x80\xff";
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            bytes += random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        }
        Keys whole = decode(bytes);

        KeyDecoder pieces;
        Keys split;
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t size = 1 + random() % 5;
            Keys keys = fed(pieces, bytes.substr(at, size));
            split.insert(split.end(), keys.begin(), keys.end());
            at += size;
        }
        Keys late = expired(pieces);
        split.insert(split.end(), late.begin(), late.end());

        EXPECT_EQ(split, whole) << printable(bytes);
        EXPECT_FALSE(pieces.pending());
        for (std::uint16_t key : whole) {
            EXPECT_NE(key, 0x0000) << printable(bytes);
        }
    }
}

} // namespace
