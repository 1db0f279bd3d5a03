// The heap linked into the program reports what it cannot give as the
// languages say: malloc with a null pointer, operator new with
// std::bad_alloc, its nothrow form with a null pointer. A heap that ended
// the process instead would leave the terminal taken and say nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "heap_prefill.h"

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

constexpr std::size_t MIB = std::size_t{1} << 20;
constexpr std::size_t BLOCK = 16384;  // the memory file's

std::size_t resident()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long size = 0, pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu %lu", &size, &pages) != 2) {
        ADD_FAILURE() << "no /proc/self/statm";
    }
    if (statm != nullptr) {
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

long faults_of_this_thread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The heap is told of a file of that size, sparse, opened for reading.
void announce(std::size_t size)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), static_cast<off_t>(size)), 0);
    heap_prefill_for_file(fileno(file));
    std::fclose(file);
}

// What a load of the file keeps: its blocks and a copy of each of its
// lines, here all written as the program writes them.
std::vector<char*> load_like(std::size_t file_size)
{
    std::vector<char*> blocks;
    for (std::size_t held = 0; held < 2 * file_size; held += BLOCK) {
        auto* block = static_cast<char*>(std::malloc(BLOCK));
        EXPECT_NE(block, nullptr);
        if (block == nullptr) {
            break;
        }
        std::memset(block, static_cast<int>(blocks.size() % 251), BLOCK);
        blocks.push_back(block);
    }
    return blocks;
}

// Before a large file is read, its memory is made ready: no more of it than
// the load will use, and the program's thread finds most of it without a
// fault of its own. A small file is left alone.
TEST(Heap, TheMemoryOfALargeFileIsReadyBeforeItIsRead)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    constexpr std::size_t FILE_SIZE = 64 * MIB;
    // The heap makes ready no more than half the free memory.
    if (static_cast<std::size_t>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) < 1024 * MIB) {
        GTEST_SKIP() << "less than 1 GiB of memory is free";
    }
    std::size_t before = resident();
    announce(MIB);
    announce(FILE_SIZE);
    // All but the segment that the heap is filling: twice the file, less 32 MiB.
    std::size_t ready = 2 * FILE_SIZE - 32 * MIB;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (resident() < before + ready && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::size_t populated = resident() - before;
    EXPECT_GE(populated, ready);
    EXPECT_LE(populated, ready + 4 * MIB);

    long faults = faults_of_this_thread();
    std::vector<char*> blocks = load_like(FILE_SIZE);
    long pages = static_cast<long>(2 * FILE_SIZE / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_LT(faults_of_this_thread() - faults, pages / 2);
    // Nothing was made ready that the load did not take.
    EXPECT_LE(resident() - before, 2 * FILE_SIZE + 8 * MIB);
    for (char* block : blocks) {
        std::free(block);
    }
}

// The heap hands out the memory while it is being made ready: what the
// program writes there stays as written.
TEST(Heap, MemoryHandedOutWhileItIsMadeReadyKeepsItsContents)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    constexpr std::size_t FILE_SIZE = 64 * MIB;
    announce(FILE_SIZE);
    std::vector<char*> blocks = load_like(FILE_SIZE);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const char* block = blocks[i];
        auto expected = static_cast<char>(i % 251);
        ASSERT_TRUE(block[0] == expected && std::memcmp(block, block + 1, BLOCK - 1) == 0) << "block " << i;
    }
    for (char* block : blocks) {
        std::free(block);
    }
}

} // namespace
