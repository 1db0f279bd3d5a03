/*
 * Checks the hex dump, the error reports, the byte swaps and the allocation check. Code that
 * prints or may end the process runs in a child, so that its output and exit status can be
 * compared as values and the test itself lives on. The swaps are plain calculations and are called
 * directly. Expected dumps are built from groups and counting, which agree because each byte's
 * value is its index.
 */
#include "diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "fatal_child.h"

namespace {

std::string dump_of(const std::vector<std::uint8_t>& bytes)
{
    return run_in_child([&bytes] {
               hex_dump(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
           }).out;
}

std::string groups(int from, int to)
{
    std::string text;
    for (int i = from; i < to; ++i) {
        // Two digits, a space and the closing null; this holds while i stays below 256.
        char group[4];
        std::snprintf(group, sizeof group, "%02x ", i);
        text += group;
    }
    return text;
}

std::vector<std::uint8_t> counting(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

TEST(HexDump, StartsEveryRowOfSixteenOnANewLine)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string expected;
    };
    // The counts lie around the row length: 16 bytes must not open a second row, 17 must, and no
    // bytes leave just the closing line end. Each row keeps the space after its last byte.
    const Case cases[] = {
        {{}, "\n"},
        {{0x01, 0xAB, 0xFF}, "\n01 ab ff \n"},
        {counting(16), "\n" + groups(0, 16) + "\n"},
        {counting(17), "\n" + groups(0, 16) + "\n" + groups(16, 17) + "\n"},
        {counting(32), "\n" + groups(0, 16) + "\n" + groups(16, 32) + "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dump_of(c.bytes), c.expected) << c.bytes.size() << " bytes";
    }
}

TEST(HexDump, DumpsTheLargestCountAndStops)
{
    // The index is as narrow as the count, so the last byte must end the loop.
    std::string expected;
    // 65535 bytes are 4095 full rows and one of 15, so the last row is a short one.
    for (int i = 0; i < 65535; ++i) {
        expected += i % 16 == 0 ? "\n5a " : "5a ";
    }
    EXPECT_EQ(dump_of(std::vector<std::uint8_t>(65535, 0x5A)), expected + "\n");
}

TEST(Reports, FatalRingsTheBellAndEndsWithStatusOneThroughExit)
{
    ChildResult result = run_in_child([] {
        // The handler's text shows that the process ends through exit, which runs such handlers.
        // The text printed before the report has no line end, so its arrival shows that pending
        // output is flushed too.
        std::atexit([] { std::printf("atexit ran"); });
        std::printf("pending ");
        report_fatal("disk %d gone", 3);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "\n  ERROR\a\tdisk 3 gone!\n");
    EXPECT_EQ(result.out, "pending atexit ran");
}

TEST(Reports, WarningHasNoBellAndReturns)
{
    ChildResult result = run_in_child([] {
        report_warning("low on %s", "memory");
        // This report can arrive only if report_warning comes back to its caller.
        child_report("returned");
    });
    EXPECT_EQ(result.status, 254);
    EXPECT_EQ(result.err, "\n  WARNING\tlow on memory!\n");
    EXPECT_EQ(result.report, "returned");
}

TEST(Reports, MessageBeyondTheBufferIsCutNotOverrun)
{
    const std::string long_text(3000, 'w');
    ChildResult result = run_in_child([&long_text] { report_warning("%s", long_text.c_str()); });
    // The message alone is cut, to 1023 characters; the heading before it and the "!" and line end
    // after it must still be whole.
    EXPECT_EQ(result.err, "\n  WARNING\t" + long_text.substr(0, 1023) + "!\n");
}

TEST(Swaps, ReverseTheByteOrder)
{
    struct Case32 {
        std::uint32_t value, swapped;
    };
    // Zero must stay zero, and the values with the top bit set would expose a sign carried into
    // other bytes. Swapping twice must give the value back.
    const Case32 cases32[] = {
        {0x11223344u, 0x44332211u}, {0u, 0u},           {0xFF000000u, 0x000000FFu},
        {0x000000FFu, 0xFF000000u}, {0x80000001u, 0x01000080u}, {0x00FF00FFu, 0xFF00FF00u},
    };
    for (const Case32& c : cases32) {
        EXPECT_EQ(swap_bytes_32(c.value), c.swapped) << std::hex << c.value;
        EXPECT_EQ(swap_bytes_32(swap_bytes_32(c.value)), c.value) << std::hex << c.value;
    }
    struct Case16 {
        std::uint16_t value, swapped;
    };
    const Case16 cases16[] = {{0x1234, 0x3412}, {0x00FF, 0xFF00}, {0x8001, 0x0180}, {0, 0}};
    for (const Case16& c : cases16) {
        EXPECT_EQ(swap_bytes_16(c.value), c.swapped) << std::hex << c.value;
        EXPECT_EQ(swap_bytes_16(swap_bytes_16(c.value)), c.value) << std::hex << c.value;
    }
}

TEST(CheckAlloc, ReturnsForAnAllocationAndReportsANullOne)
{
    ChildResult result = run_in_child([] {
        int allocated = 0;
        check_alloc(&allocated, 83, "install");
    });
    EXPECT_EQ(result.status, 254);
    EXPECT_EQ(result.err, "");
    // The literal is split after \xAE because a hex escape takes in every hex digit that follows,
    // and would swallow the 83.
    EXPECT_TRUE(ends_fatally([] { check_alloc(nullptr, 83, "install"); },
                             "Not enough memory \xAE" "83 install\xAF"));
    // The largest 32-bit count must be printed as unsigned; as a signed number it would read -1.
    EXPECT_TRUE(ends_fatally([] { check_alloc(nullptr, 4294967295u, "window"); },
                             "Not enough memory \xAE" "4294967295 window\xAF"));
}

} // namespace
