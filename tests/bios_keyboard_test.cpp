// The BIOS keyboard buffer: a ring of 16 words at 0x41E, with the offsets
// (from 0x400) of its oldest key and of its next free slot at 0x41A and
// 0x41C. One slot always stays free, so that a full ring is told from an
// empty one: it holds 15 keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "headless_console.h"
#include "pc.h"

namespace {

using Codes = std::vector<std::uint16_t>;

class KeyboardBuffer : public ::testing::Test {
protected:
    void SetUp() override { pc_power_on(console); }

    static std::uint16_t head() { return pc_peek16(BDA_KEYBOARD_HEAD); }
    static std::uint16_t tail() { return pc_peek16(BDA_KEYBOARD_TAIL); }

    // Stores count keys from first on; false if one was refused.
    static bool store(std::uint16_t first, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!pc_store_key(static_cast<std::uint16_t>(first + i))) {
                return false;
            }
        }
        return true;
    }

    static Codes keys(std::uint16_t first, int count)
    {
        Codes codes;
        for (int i = 0; i < count; ++i) {
            codes.push_back(static_cast<std::uint16_t>(first + i));
        }
        return codes;
    }

    // The keys the keyboard service reads while the buffer holds any: a
    // read from an empty buffer would present the screen and ask the
    // console, whose script is empty.
    Codes read_all()
    {
        Codes codes;
        while (!pc_keyboard_empty()) {
            codes.push_back(bios_read_key());
        }
        EXPECT_EQ(console.presentations, 0) << "the console was asked for a key";
        return codes;
    }

    // Ten keys in and out start the ring at its eleventh slot; fifteen more,
    // from 0x2000 on, then fill it past its end.
    void fill_across_the_wrap()
    {
        ASSERT_TRUE(store(0x1000, 10));
        ASSERT_EQ(read_all(), keys(0x1000, 10));
        ASSERT_EQ(head(), 0x32);
        ASSERT_TRUE(store(0x2000, 15));
    }

    HeadlessConsole console{80, 25};
};

TEST_F(KeyboardBuffer, AFullBufferRefusesTheSixteenthKey)
{
    EXPECT_EQ(head(), 0x1E);
    EXPECT_EQ(tail(), 0x1E);
    EXPECT_TRUE(pc_keyboard_empty());
    ASSERT_TRUE(store(0x1E61, 15));
    EXPECT_FALSE(pc_store_key(0x1C0D));
    EXPECT_EQ(head(), 0x1E);
    EXPECT_EQ(tail(), 0x3C);
    for (int slot = 0; slot < 15; ++slot) {
        EXPECT_EQ(pc_peek16(BDA_KEYBOARD_BUFFER + 2 * slot), 0x1E61 + slot) << "slot " << slot;
    }
    EXPECT_EQ(read_all(), keys(0x1E61, 15));
    EXPECT_EQ(head(), 0x3C);
    EXPECT_EQ(tail(), 0x3C);
}

TEST_F(KeyboardBuffer, KeysComeOutInOrderAcrossTheWrap)
{
    ASSERT_NO_FATAL_FAILURE(fill_across_the_wrap());
    EXPECT_FALSE(pc_store_key(0x1C0D));
    EXPECT_EQ(head(), 0x32);
    EXPECT_EQ(tail(), 0x30);
    EXPECT_EQ(pc_peek16(BDA_KEYBOARD_BUFFER + 2 * 15), 0x2005);  // the ring's last slot
    EXPECT_EQ(pc_peek16(BDA_KEYBOARD_BUFFER), 0x2006);           // and its first
    EXPECT_EQ(read_all(), keys(0x2000, 15));
    EXPECT_EQ(head(), 0x30);
    EXPECT_EQ(tail(), 0x30);
}

TEST_F(KeyboardBuffer, CtrlBreakEmptiesItAndStoresTheBreakKey)
{
    ASSERT_NO_FATAL_FAILURE(fill_across_the_wrap());
    pc_store_break_key();
    EXPECT_EQ(head(), 0x1E);
    EXPECT_EQ(tail(), 0x20);
    EXPECT_EQ(read_all(), Codes{0x0000});
    // The ring takes keys again from its start.
    ASSERT_TRUE(store(0x3000, 15));
    EXPECT_EQ(read_all(), keys(0x3000, 15));
}

} // namespace
