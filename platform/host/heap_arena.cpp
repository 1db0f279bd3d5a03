// Fresh memory made ready for a file about to be read whole, on the heap
// (mimalloc 2). The heap takes the memory for a large load in segments of
// 32 MiB, first from the free part of the segment it is filling, then from
// the arenas it was given, and only then from the system. Here it is given
// an arena sized for the load, and threads of ours have the kernel fault in
// (MADV_POPULATE_WRITE) the rest of the current segment and then the arena,
// in the order the heap hands them out, while the program reads the file:
// the program's thread then finds its pages ready. Populating never changes
// what a page holds, so it is sound on memory that the heap has already
// handed out.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mimalloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include "heap_prefill.h"

namespace {

// The heap finds a segment's header by rounding an address down to the
// segment size, so an arena starts on that boundary and holds whole
// segments.
constexpr std::size_t SEGMENT = std::size_t{32} << 20;
// Pieces small enough that the address space's lock, which the heap's own
// calls on its memory also need, is never held for long.
constexpr std::size_t PIECE = std::size_t{16} << 10;
// What a thread takes at a time: the threads advance together through the
// memory in the order the heap hands it out, in chunks large enough that
// they seldom share a page table (and its lock). One thread populates a
// page in about the time the program uses one; three keep ahead of it.
constexpr std::size_t CHUNK = std::size_t{1} << 20;
constexpr int THREADS = 3;
constexpr std::size_t MAX_ARENAS = 8;
// Below this, starting the threads costs about what they would save.
constexpr std::uint64_t SMALLEST_FILE = std::uint64_t{4} << 20;

struct Range {
    char* start;
    std::size_t size;
};

// The arenas given to the heap, in the order it searches them; they stay
// the heap's for the process's life.
Range arenas[MAX_ARENAS];
std::size_t arena_count = 0;
std::size_t reserved = 0;

// What the threads populate, in order: the current segment, then the first
// part of the arenas. Set only while no thread runs.
Range plan[MAX_ARENAS + 1];
std::size_t plan_total = 0;
std::atomic<std::size_t> next_chunk{0};
std::atomic<std::size_t> running{0};

// Memory of the system aligned to a segment, given to the heap as an arena.
bool add_arena(std::size_t size)
{
    if (arena_count == MAX_ARENAS) {
        return false;
    }
    std::size_t span = size + SEGMENT;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    char* raw = static_cast<char*>(mapped);
    auto* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + SEGMENT - 1) & ~(SEGMENT - 1));
    if (start != raw) {
        munmap(raw, static_cast<std::size_t>(start - raw));
    }
    if (start + size != raw + span) {
        munmap(start + size, static_cast<std::size_t>(raw + span - (start + size)));
    }
    // Taken as not committed, so that the heap gives the pages of a freed
    // segment back to the system as it does with its own.
    if (!mi_manage_os_memory_ex(start, size, false, false, true, -1, false, nullptr)) {
        munmap(start, size);
        return false;
    }
    arenas[arena_count++] = {start, size};
    reserved += size;
    return true;
}

void* populate(void*)
{
    for (;;) {
        std::size_t at = next_chunk.fetch_add(CHUNK, std::memory_order_relaxed);
        if (at >= plan_total) {
            break;
        }
        std::size_t i = 0;
        while (at >= plan[i].size) {
            at -= plan[i++].size;
        }
        std::size_t end = std::min(at + CHUNK, plan[i].size);
        for (; at < end; at += PIECE) {
            if (madvise(plan[i].start + at, std::min(PIECE, end - at), MADV_POPULATE_WRITE) != 0) {
                // A kernel without the call (before 5.14) refuses it at
                // once: the program's own faults will do. For want of
                // memory, or a page the heap keeps inaccessible, the
                // program's faults meet the same.
                if (errno == EINVAL) {
                    next_chunk.store(plan_total, std::memory_order_relaxed);
                }
                break;
            }
        }
    }
    running.fetch_sub(1, std::memory_order_release);
    return nullptr;
}

// What the heap gives for a text file's lines, a byte of the file: each
// line's copy (its bytes, the line feed included, and a terminating null)
// and a list node of three pointers, as the heap rounds them. Only the
// lines that lie whole in the sample count. A line longer than a reader's
// line buffer may be cut into pieces: only its bytes are sure. As a
// fraction, cost / bytes; no whole line gives bytes alone.
struct Rate {
    std::uint64_t cost;
    std::uint64_t bytes;
};

Rate line_rate(const char* sample, std::size_t got, bool at_start)
{
    constexpr std::size_t LONG_LINE = 1024;
    const std::uint64_t node = mi_good_size(3 * sizeof(void*));
    const char* end = sample + got;
    const char* line = sample;
    if (!at_start) {
        line = static_cast<const char*>(std::memchr(sample, '\n', got));
        if (line == nullptr) {
            return {got, got};
        }
        ++line;
    }
    const char* first = line;
    std::uint64_t cost = 0;
    while (const auto* feed = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)))) {
        auto length = static_cast<std::size_t>(feed - line) + 2;
        cost += (length <= LONG_LINE ? mi_good_size(length) : length) + node;
        line = feed + 1;
    }
    auto bytes = static_cast<std::uint64_t>(line - first);
    return bytes == 0 ? Rate{got, got} : Rate{cost, bytes};
}

// What the lines of the file surely cost the heap: the lowest rate of three
// samples (its start, middle and end), so as not to guess high.
std::uint64_t lines_cost(int fd, std::uint64_t file_size)
{
    constexpr std::size_t SAMPLE = 16384;
    char sample[SAMPLE];
    Rate lowest{1, 1};
    bool first = true;
    for (std::uint64_t at : {std::uint64_t{0}, file_size / 2, file_size - SAMPLE}) {
        ssize_t got = pread(fd, sample, SAMPLE, static_cast<off_t>(at));
        if (got <= 0) {
            return file_size;
        }
        Rate rate = line_rate(sample, static_cast<std::size_t>(got), at == 0);
        if (first || rate.cost * lowest.bytes < lowest.cost * rate.bytes) {
            lowest = rate;
            first = false;
        }
    }
    return std::max(file_size, lowest.cost * file_size / lowest.bytes);
}

// The free part of the segment the heap is filling will be handed out
// first: in the segment of a small block that it gives now, what lies
// beyond its last page in use. The gaps below it are the unused ends of
// pages that hold blocks of one size, which a load may reach or not.
struct Current {
    Range free;
    std::size_t gaps;
};

Current current_segment()
{
    constexpr std::size_t SLICE = std::size_t{64} << 10;  // the heap's unit of pages
    constexpr std::size_t PAGES = 128;                    // looked at a time
    long page_size = sysconf(_SC_PAGESIZE);
    void* probe = mi_malloc(1);
    if (probe == nullptr || page_size <= 0) {
        mi_free(probe);
        return {{nullptr, 0}, 0};
    }
    auto* start = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(probe) & ~(SEGMENT - 1));
    mi_free(probe);
    auto page = static_cast<std::size_t>(page_size);
    std::size_t used = 0;
    std::size_t gaps = 0;
    unsigned char resident[PAGES];
    for (std::size_t at = 0; at < SEGMENT; at += PAGES * page) {
        std::size_t pages = std::min(PAGES, (SEGMENT - at) / page);
        if (mincore(start + at, pages * page, resident) != 0) {
            return {{nullptr, 0}, 0};
        }
        for (std::size_t i = 0; i < pages; ++i) {
            if ((resident[i] & 1) != 0) {
                std::size_t end = at + (i + 1) * page;
                gaps += end - used - page;
                used = end;
            }
        }
    }
    std::size_t free_from = (used + SLICE - 1) / SLICE * SLICE;
    return {{start + free_from, SEGMENT - free_from}, gaps};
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

// A text file read whole costs the heap at least its size in the memory
// file's blocks and what its lines cost, and the header of every segment
// that holds them; the pages in use when it ends it touches only as far as
// their last block, so that the last few of them are left to the program.
// The heap serves that from the free part of the segment it is filling (and
// the gaps below it), and the rest from the arenas: all of it is sure to be
// handed out, and it is all that is populated, so that no page is made
// ready that the load will not use. Never more than half the memory that is
// free: a load too large for the machine is left to fail as it would.
void prepare(int fd, std::uint64_t file_size)
{
    if (file_size > SIZE_MAX / 8 || file_size < SMALLEST_FILE || running.load(std::memory_order_acquire) != 0) {
        return;
    }
    int threads = helpers();
    if (threads <= 0) {
        return;
    }
    constexpr std::size_t SEGMENT_HEADER = std::size_t{64} << 10;
    constexpr std::size_t LAST_PAGES = std::size_t{512} << 10;
    auto cost = static_cast<std::size_t>(file_size + lines_cost(fd, file_size));
    cost += cost / SEGMENT * SEGMENT_HEADER;
    std::size_t sure = cost > LAST_PAGES ? cost - LAST_PAGES : 0;
    Current segment = current_segment();
    Range current = segment.free;
    // Unknown, the current segment's free part is taken as a whole one.
    std::size_t supplied = current.start != nullptr ? current.size : SEGMENT;
    std::size_t want = sure > supplied ? sure - supplied : 0;
    current.size = std::min(current.size, sure > segment.gaps ? sure - segment.gaps : 0);
    long free_pages = sysconf(_SC_AVPHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (free_pages <= 0 || page_size <= 0) {
        return;
    }
    std::size_t budget = static_cast<std::size_t>(free_pages) / 2 * static_cast<std::size_t>(page_size);
    current.size = std::min(current.size, budget);
    want = std::min(want, budget - current.size);
    if (want > reserved && !add_arena((want - reserved + SEGMENT - 1) / SEGMENT * SEGMENT)) {
        want = std::min(want, reserved);
    }
    std::size_t plan_count = 0;
    plan_total = 0;
    auto add = [&](Range range) {
        plan[plan_count++] = range;
        plan_total += range.size;
    };
    if (current.size >= PIECE) {
        add(current);
    }
    for (std::size_t i = 0; i < arena_count && want != 0; ++i) {
        std::size_t size = std::min(want, arenas[i].size);
        add({arenas[i].start, size});
        want -= size;
    }
    if (plan_total == 0) {
        return;
    }
    next_chunk.store(0, std::memory_order_relaxed);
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

const bool registered = (heap_prefill_register(prepare), true);

} // namespace
