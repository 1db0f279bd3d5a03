// The heap linked into the program reports what it cannot give as the
// languages say: malloc with a null pointer, operator new with
// std::bad_alloc, its nothrow form with a null pointer. A heap that ended
// the process instead would leave the terminal taken and say nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// More than the whole address space of a process.
constexpr std::size_t TOO_MUCH = std::size_t{1} << 50;

TEST(Heap, WhatItCannotGiveIsReportedNotFatal)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    void* block = std::malloc(TOO_MUCH);
    EXPECT_EQ(block, nullptr);
    std::free(block);
    EXPECT_THROW(static_cast<void>(::operator new(TOO_MUCH)), std::bad_alloc);
    EXPECT_THROW(static_cast<void>(::operator new[](TOO_MUCH)), std::bad_alloc);
    EXPECT_EQ(::operator new(TOO_MUCH, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](TOO_MUCH, std::nothrow), nullptr);
    // And it still gives what it can.
    void* small = std::malloc(64);
    EXPECT_NE(small, nullptr);
    std::free(small);
}

} // namespace
