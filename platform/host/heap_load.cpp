// A file about to be read whole, on the heap: its load gets a region of
// its own (heap_region.h), sized for what the file's blocks and lines will
// take there, and threads of ours have the kernel fault in
// (MADV_POPULATE_WRITE) the part of it that the load is sure to take, in the
// order the region hands it out, while the program reads the file: the
// program's thread then finds its pages ready. Populating never changes
// what a page holds, so it is sound on memory that the region has already
// handed out. Once the program waits for the user, the load is over: the
// threads stop and the region takes no more.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include "heap_hints.h"
#include "heap_region.h"

namespace {

// Pieces small enough that the address space's lock, which the program's
// own faults also need, is never held for long.
constexpr std::size_t PIECE = std::size_t{16} << 10;
// What a thread takes at a time: the threads advance together through the
// memory in the order the region hands it out, each a page table's span
// (the region starts on one), so that none waits for another's lock. One
// thread populates a page in about the time the program uses one; three
// keep ahead of it.
constexpr std::size_t STRIDE = std::size_t{2} << 20;
constexpr int THREADS = 3;
// Below this the general heap serves the load: what it keeps is little.
constexpr std::uint64_t SMALLEST_REGION = std::uint64_t{1} << 20;
// Below this, starting the threads costs about what they would save.
constexpr std::uint64_t SMALLEST_POPULATED = std::uint64_t{4} << 20;

// What the reader of a file keeps: the memory file's blocks, each a node of
// a list of three pointers; each line's copy (its bytes, the line feed
// included, and a terminating null) with a node of its own; the lines come
// in pieces no longer than the reader's line buffer.
constexpr std::size_t BLOCK = 16384;
constexpr std::size_t NODE = 3 * sizeof(void*);
constexpr std::size_t LINE_BUFFER = 1024;

// What the region gives an array of that size and the node that comes with
// it: the array takes its size to its alignment, or to the node's where it
// shares their stream, and the node its size.
std::size_t with_node(std::size_t size)
{
    std::size_t unit = std::max(heap_region::alignment(size, true), heap_region::alignment(NODE, false));
    return (size + unit - 1) / unit * unit + NODE;
}

// What the threads populate; set only while none runs.
char* plan_start = nullptr;
std::size_t plan_size = 0;
std::atomic<std::size_t> next_stride{0};
std::atomic<bool> stopping{false};
std::atomic<int> running{0};

void* populate(void*)
{
    for (;;) {
        std::size_t at = next_stride.fetch_add(STRIDE, std::memory_order_relaxed);
        if (at >= plan_size) {
            break;
        }
        std::size_t end = std::min(at + STRIDE, plan_size);
        for (; at < end && !stopping.load(std::memory_order_relaxed); at += PIECE) {
            if (madvise(plan_start + at, std::min(PIECE, end - at), MADV_POPULATE_WRITE) != 0) {
                // A kernel without the call (before 5.14) refuses it at
                // once: the program's own faults will do. For want of
                // memory the program's faults meet the same.
                if (errno == EINVAL) {
                    next_stride.store(plan_size, std::memory_order_relaxed);
                }
                break;
            }
        }
    }
    running.fetch_sub(1, std::memory_order_release);
    return nullptr;
}

// What a byte of the file costs in the region for its lines: the least
// (only the lines that lie whole in the sample, and of a line that the
// reader may cut into pieces only its bytes), and the most (every line cut
// into as many pieces as it may be). As fractions, cost / bytes.
struct Rate {
    std::uint64_t least;
    std::uint64_t most;
    std::uint64_t bytes;
};

std::uint64_t pieces_cost(std::uint64_t bytes)
{
    constexpr std::size_t PIECE_BYTES = LINE_BUFFER - 1;
    std::uint64_t whole = bytes / PIECE_BYTES;
    std::uint64_t rest = bytes % PIECE_BYTES;
    return whole * with_node(LINE_BUFFER) + (rest != 0 ? with_node(static_cast<std::size_t>(rest) + 1) : 0);
}

Rate line_rate(const char* sample, std::size_t got, bool at_start)
{
    const char* end = sample + got;
    const char* line = sample;
    if (!at_start) {
        line = static_cast<const char*>(std::memchr(sample, '\n', got));
        if (line == nullptr) {
            return {got, pieces_cost(got), got};
        }
        ++line;
    }
    const char* first = line;
    Rate rate{0, 0, 0};
    while (const auto* feed = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)))) {
        auto bytes = static_cast<std::size_t>(feed - line) + 1;
        rate.least += bytes < LINE_BUFFER ? with_node(bytes + 1) : bytes;
        rate.most += pieces_cost(bytes);
        line = feed + 1;
    }
    rate.bytes = static_cast<std::uint64_t>(line - first);
    return rate.bytes == 0 ? Rate{got, pieces_cost(got), got} : rate;
}

// What the lines of the file cost: the lowest and the highest rate of three
// samples (its start, middle and end).
struct Cost {
    std::uint64_t least;
    std::uint64_t most;
};

Cost lines_cost(int fd, std::uint64_t file_size)
{
    constexpr std::size_t SAMPLE = 16384;
    char sample[SAMPLE];
    Rate lowest{1, 1, 1};
    Rate highest{1, 1, 1};
    bool first = true;
    for (std::uint64_t at : {std::uint64_t{0}, file_size / 2, file_size - SAMPLE}) {
        ssize_t got = pread(fd, sample, SAMPLE, static_cast<off_t>(at));
        if (got <= 0) {
            return {file_size, pieces_cost(file_size)};
        }
        Rate rate = line_rate(sample, static_cast<std::size_t>(got), at == 0);
        if (first || rate.least * lowest.bytes < lowest.least * rate.bytes) {
            lowest = rate;
        }
        if (first || rate.most * highest.bytes > highest.most * rate.bytes) {
            highest = rate;
        }
        first = false;
    }
    return {std::max(file_size, lowest.least * file_size / lowest.bytes), highest.most * file_size / highest.bytes};
}

// The threads help only from processors that the program's thread leaves
// free: on a single one they would take its time for the same faults.
int helpers()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
        return 0;
    }
    return std::min(THREADS, CPU_COUNT(&cpus) - 1);
}

void start_populating(char* start, std::size_t size, int threads)
{
    plan_start = start;
    plan_size = size;
    next_stride.store(0, std::memory_order_relaxed);
    stopping.store(false, std::memory_order_relaxed);
    // The threads take no signal: they stay the program's. Small stacks,
    // for the address space is the program's too.
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, std::size_t{64} << 10);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        for (int i = 0; i < threads; ++i) {
            pthread_t thread;
            running.fetch_add(1, std::memory_order_relaxed);
            if (pthread_create(&thread, &attributes, populate, nullptr) != 0) {
                running.fetch_sub(1, std::memory_order_relaxed);
                break;
            }
        }
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// The region holds the file's blocks and its lines at the highest rate
// sampled, with a quarter more and room for what the reader allocates
// besides (its transfer buffer, its window); a load that needs more takes
// the rest from the general heap. What is populated is what the load is
// sure to take: the blocks and the lines at the lowest rate, less the last
// few pages, which it may not fill; never more than half the memory that
// is free: a load too large for the machine is left to fail as it would.
void file(int fd, std::uint64_t file_size)
{
    if (file_size < SMALLEST_REGION || file_size > SIZE_MAX / 8) {
        return;
    }
    constexpr std::size_t BESIDES = std::size_t{1} << 20;
    constexpr std::size_t LAST_PAGES = std::size_t{512} << 10;
    auto blocks = static_cast<std::size_t>(file_size / BLOCK + 1) * with_node(BLOCK);
    Cost lines = lines_cost(fd, file_size);
    heap_region::Region* region =
            heap_region::open(blocks + static_cast<std::size_t>(lines.most + lines.most / 4) + BESIDES);
    int threads = helpers();
    if (region == nullptr || file_size < SMALLEST_POPULATED || threads <= 0 ||
        running.load(std::memory_order_acquire) != 0) {
        return;
    }
    long free_pages = sysconf(_SC_AVPHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    std::size_t sure = blocks + static_cast<std::size_t>(lines.least);
    if (free_pages <= 0 || page_size <= 0 || sure <= LAST_PAGES) {
        return;
    }
    std::size_t budget = static_cast<std::size_t>(free_pages) / 2 * static_cast<std::size_t>(page_size);
    sure = std::min({sure - LAST_PAGES, budget, region->capacity()});
    region->prepared(sure);
    start_populating(region->data(), sure, threads);
}

void waiting()
{
    stopping.store(true, std::memory_order_relaxed);
    heap_region::waiting();
}

const bool registered = (heap_hints_register({file, waiting}), true);

} // namespace
