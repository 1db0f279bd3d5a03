// The heap linked into the program reports what it cannot give as the
// languages say: malloc with a null pointer, operator new with
// std::bad_alloc, its nothrow form with a null pointer. A heap that ended
// the process instead would leave the terminal taken and say nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <iterator>
#include <unistd.h>

#include "heap_hints.h"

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

// A file of lines of that length (line feed included), that many bytes in
// all, which the heap is told of as the DOS file layer tells it.
class Announced {
public:
    Announced(std::size_t size, std::size_t line_length) : file_(std::tmpfile())
    {
        EXPECT_NE(file_, nullptr);
        if (file_ == nullptr) {
            return;
        }
        std::string line(line_length - 1, 'x');
        line += '\n';
        for (std::size_t written = 0; written < size; written += line.size()) {
            std::fwrite(line.data(), line.size(), 1, file_);
        }
        std::fflush(file_);
        heap_hint_file(fileno(file_));
    }
    // The program waits for the user once it read the file.
    ~Announced()
    {
        heap_hint_waiting();
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    Announced(const Announced&) = delete;
    Announced& operator=(const Announced&) = delete;

private:
    std::FILE* file_;
};

// What the program keeps of a file it reads, allocated as the program
// allocates it: the file's blocks, each with a list node, then each line's
// copy with a node, all written as the program writes them, and the program
// then waits for the user. The nodes are the list, as the program's are: a
// container of its own would take memory of another kind.
class Load {
public:
    Load(std::size_t size, std::size_t line_length)
    {
        for (std::size_t held = 0; held <= size; held += BLOCK) {
            keep(BLOCK);
        }
        for (std::size_t held = 0; held < size; held += line_length) {
            keep(line_length + 1);
        }
        heap_hint_waiting();
    }
    ~Load()
    {
        while (first_ != nullptr) {
            Node* next = first_->next;
            delete[] first_->bytes;
            delete first_;
            first_ = next;
        }
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

    bool intact() const
    {
        std::size_t i = 0;
        for (const Node* node = first_; node != nullptr; node = node->next, ++i) {
            if (!holds(node->bytes, node->size, i)) {
                return false;
            }
        }
        return true;
    }

    // Takes block or line n (counted from 0, never the first) out of the
    // load: the caller deletes it.
    char* take(std::size_t n, std::size_t& size)
    {
        Node* before = first_;
        for (std::size_t i = 1; i < n; ++i) {
            before = before->next;
        }
        Node* taken = before->next;
        before->next = taken->next;
        char* bytes = taken->bytes;
        size = taken->size;
        delete taken;
        return bytes;
    }

    // What the i-th block or line holds.
    static bool holds(const char* bytes, std::size_t size, std::size_t i)
    {
        return bytes[0] == static_cast<char>(i % 251) && std::memcmp(bytes, bytes + 1, size - 1) == 0;
    }

private:
    struct Node {  // 24 bytes, as the program's
        Node* next;
        char* bytes;
        std::size_t size;
    };

    void keep(std::size_t size)
    {
        auto* bytes = new (std::nothrow) char[size];
        auto* node = new (std::nothrow) Node{nullptr, bytes, size};
        ASSERT_TRUE(bytes != nullptr && node != nullptr);
        std::memset(bytes, static_cast<int>(count_++ % 251), size);
        (last_ == nullptr ? first_ : last_->next) = node;
        last_ = node;
    }

    Node* first_ = nullptr;
    Node* last_ = nullptr;
    std::size_t count_ = 0;
};

constexpr std::size_t FILE_SIZE = 64 * MIB;

bool enough_free_memory()
{
    // The heap makes ready no more than half the free memory.
    return static_cast<std::size_t>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) >=
           1024 * MIB;
}

bool one_processor()
{
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
}

// The memory is made ready on other processors than the program's: on a
// single one that would only take the program's time.
TEST(Heap, OnASingleProcessorNothingIsMadeReady)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::size_t before = resident();
    Announced file(FILE_SIZE, 64);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(resident() - before, MIB);
    sched_setaffinity(0, sizeof all, &all);
}

// Before a large file is read, its memory is made ready: what the load is
// sure to take (the file's blocks and their nodes of 24 bytes, and for each
// 64-byte line a copy aligned to 16, of 80 bytes, and a node, less its last
// few pages), and no more; the program's thread then finds it without a
// fault of its own. A small file is left alone.
TEST(Heap, TheMemoryOfALargeFileIsReadyBeforeItIsRead)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    if (!enough_free_memory()) {
        GTEST_SKIP() << "less than 1 GiB of memory is free";
    }
    if (one_processor()) {
        GTEST_SKIP() << "the program runs on one processor, where nothing is made ready";
    }
    constexpr std::size_t LINE = 64;
    std::size_t at_start = resident();
    Announced small(MIB, LINE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(resident() - at_start, MIB / 2) << "a small file's memory was made ready";
    std::size_t before = resident();
    Announced file(FILE_SIZE, LINE);
    std::size_t ready = (FILE_SIZE / BLOCK + 1) * (BLOCK + 24) + (80 + 24) * (FILE_SIZE / LINE);
    // Within a MiB of it: the kernel's count of resident pages is kept per
    // processor and read here approximately.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (resident() < before + ready - MIB && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::size_t populated = resident() - before;
    EXPECT_GE(populated, ready - MIB);
    EXPECT_LE(populated, ready + 2 * MIB);

    long faults = faults_of_this_thread();
    Load load(FILE_SIZE, LINE);
    std::size_t pages = ready / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    EXPECT_LT(static_cast<std::size_t>(faults_of_this_thread() - faults), pages / 20);
    // Nothing was made ready that the load did not take: it holds no more
    // than was populated and the pages of its own that it touched.
    EXPECT_LE(resident() - before, ready + 2 * MIB);
}

// The heap hands out the memory while it is being made ready, and once the
// file's region is full (here with four times the lines the file has), the
// general heap's: what the program writes there stays as written.
TEST(Heap, MemoryHandedOutWhileItIsMadeReadyOrBeyondTheRegionKeepsItsContents)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    Announced file(FILE_SIZE, 64);
    Load load(FILE_SIZE, 16);
    EXPECT_TRUE(load.intact());
}

// What the load of a file allocates lies block after block, without a
// header or a size class: each only as aligned as the language asks of
// operator new (storage for an object of its size) and new[] (for any
// object no larger), those aligned to 16 in one run, the others in another.
TEST(Heap, AFileLoadTakesItsSizesAndTheLanguagesAlignment)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    struct Request {
        std::size_t size;
        bool array;
        std::uintptr_t alignment;
    };
    const Request requests[] = {
            {65, true, 16}, {24, false, 8}, {65, true, 16},  {24, false, 8}, {17, true, 16}, {3, true, 2},
            {12, false, 4}, {1, true, 1},   {16384, true, 16}, {40, false, 8}, {48, false, 16}, {15, true, 8},
    };
    constexpr std::size_t COUNT = std::size(requests);
    void* blocks[COUNT];
    {
        // Nothing else allocates in between, not even the test's checks.
        Announced file(8 * MIB, 64);
        for (std::size_t i = 0; i < COUNT; ++i) {
            blocks[i] = requests[i].array ? ::operator new[](requests[i].size, std::nothrow)
                                          : ::operator new(requests[i].size, std::nothrow);
        }
    }
    std::uintptr_t end[2] = {0, 0};  // of the last block aligned to 16, and of the others
    for (std::size_t i = 0; i < COUNT; ++i) {
        const Request& request = requests[i];
        SCOPED_TRACE(testing::Message() << request.size << (request.array ? " bytes by new[]" : " bytes by new"));
        ASSERT_NE(blocks[i], nullptr);
        auto at = reinterpret_cast<std::uintptr_t>(blocks[i]);
        EXPECT_EQ(at % request.alignment, 0U);
        std::uintptr_t& run = end[request.alignment == 16 ? 0 : 1];
        if (run != 0) {
            EXPECT_EQ(at, (run + request.alignment - 1) / request.alignment * request.alignment);
        }
        run = at + request.size;
    }
    for (std::size_t i = 0; i < COUNT; ++i) {
        if (requests[i].array) {
            ::operator delete[](blocks[i]);
        } else {
            ::operator delete(blocks[i]);
        }
    }
}

// A load that is freed goes back to the system at once (on a thread of the
// heap's, which the test waits for), all but what the program keeps: a
// line of it keeps only its own part, and what the program allocated once
// it waited for the user is not the load's.
TEST(Heap, TheMemoryOfALoadGoesBackAsItIsFreed)
{
    if (!HEAP_LINKED) {
        GTEST_SKIP() << "the sanitizers' own heap serves this build";
    }
    if (!enough_free_memory()) {
        GTEST_SKIP() << "less than 1 GiB of memory is free";
    }
    constexpr std::size_t LINE = 64;
    constexpr std::size_t KEPT = FILE_SIZE / BLOCK + 1 + 1000;  // a line: after the blocks
    std::size_t before = resident();
    char* kept = nullptr;
    std::size_t kept_size = 0;
    char* later = nullptr;
    {
        Announced file(FILE_SIZE, LINE);
        Load load(FILE_SIZE, LINE);
        ASSERT_GT(resident(), before + 2 * FILE_SIZE);
        later = new char[LINE + 1];
        std::memset(later, 'x', LINE + 1);
        kept = load.take(KEPT, kept_size);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (resident() >= before + MIB && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(resident(), before + MIB);
    EXPECT_TRUE(Load::holds(kept, kept_size, KEPT));
    EXPECT_EQ(std::string(later, LINE + 1), std::string(LINE + 1, 'x'));
    delete[] kept;
    delete[] later;
}

} // namespace
