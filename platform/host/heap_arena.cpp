// Fresh memory made ready for a file about to be read whole, on the heap
// (mimalloc 2). The heap takes the memory for a large load in segments of
// 32 MiB, first from the segment it is filling, then from the arenas it
// was given, and only then from the system. Here it is given an arena
// sized for the load, whose pages a thread of ours has the kernel fault in
// (MADV_POPULATE_WRITE) while the program reads the file: the program's
// thread then finds them ready. Populating never changes what a page
// holds, so it is sound on memory that the heap has already handed out.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <mimalloc.h>
#include <pthread.h>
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
constexpr std::size_t MAX_ARENAS = 8;

struct Arena {
    char* start;
    std::size_t size;
};

// The arenas given to the heap, in the order it searches them; they stay
// the heap's for the process's life.
Arena arenas[MAX_ARENAS];
std::size_t arena_count = 0;
std::size_t reserved = 0;

// What the thread populates: the first `wanted` bytes of the arenas. Set
// only while no thread runs.
std::size_t wanted = 0;
std::atomic<bool> populating{false};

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
    std::size_t left = wanted;
    for (std::size_t i = 0; i < arena_count && left != 0; ++i) {
        std::size_t size = std::min(left, arenas[i].size);
        for (std::size_t done = 0; done < size; done += PIECE) {
            // Refused by an older kernel, or for want of memory: the
            // program's own faults will meet the same.
            if (madvise(arenas[i].start + done, std::min(PIECE, size - done), MADV_POPULATE_WRITE) != 0) {
                populating = false;
                return nullptr;
            }
        }
        left -= size;
    }
    populating = false;
    return nullptr;
}

// About how many lines a file holds, by the sparsest of three samples (its
// start, middle and end), so as not to guess high.
std::uint64_t fewest_lines(int fd, std::uint64_t file_size)
{
    constexpr std::size_t SAMPLE = 16384;
    char sample[SAMPLE];
    std::uint64_t fewest = UINT64_MAX;
    for (std::uint64_t at : {std::uint64_t{0}, file_size / 2, file_size - SAMPLE}) {
        ssize_t got = pread(fd, sample, SAMPLE, static_cast<off_t>(at));
        if (got <= 0) {
            return 0;
        }
        auto ends = static_cast<std::uint64_t>(std::count(sample, sample + got, '\n'));
        fewest = std::min(fewest, ends * file_size / static_cast<std::uint64_t>(got));
    }
    return fewest;
}

// A text file read whole costs the heap at least twice its size and 32
// bytes a line: the memory file's blocks, a copy of every line, and a list
// node for each (24 bytes, which this heap rounds to 32). The heap serves
// up to a segment of that from the segment it is filling, and the rest
// from the arenas: that rest is sure to be handed out, and is all that is
// populated, so that no page is made ready that the load will not use.
// Never more than half the memory that is free: a load too large for the
// machine is left to fail as it would.
void prepare(int fd, std::uint64_t file_size)
{
    if (file_size > SIZE_MAX / 8 || 2 * file_size <= SEGMENT + PIECE || populating) {
        return;
    }
    std::uint64_t lines = std::min(fewest_lines(fd, file_size), file_size);
    std::size_t want = static_cast<std::size_t>(2 * file_size + 32 * lines) - SEGMENT;
    long free_pages = sysconf(_SC_AVPHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (free_pages <= 0 || page_size <= 0) {
        return;
    }
    want = std::min(want, static_cast<std::size_t>(free_pages) / 2 * static_cast<std::size_t>(page_size));
    if (want > reserved && !add_arena((want - reserved + SEGMENT - 1) / SEGMENT * SEGMENT)) {
        want = std::min(want, reserved);
    }
    if (want == 0) {
        return;
    }
    wanted = want;
    populating = true;
    // The thread takes no signal: they stay the program's. A small stack,
    // for the address space is the program's too.
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0;
    if (started) {
        pthread_attr_setstacksize(&attributes, std::size_t{64} << 10);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        started = pthread_create(&thread, &attributes, populate, nullptr) == 0;
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (!started) {
        populating = false;
    }
}

const bool registered = (heap_prefill_register(prepare), true);

} // namespace
