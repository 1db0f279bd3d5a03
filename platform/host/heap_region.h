// A region of the heap for a file read whole: from the moment the file is
// opened until the program next waits for the user, the C++ operators of
// the thread that opened it take their memory from one mapping of its own,
// one block after the other, with no header and no size class, each only
// as aligned as the language requires for its size. A million lines of 17
// to 80 bytes then cost their bytes, their alignment to 16 and their nodes
// of 24 bytes, where the general heap's size classes and its rounding of
// the nodes to 32 took 15 MiB more.
//
// Its memory is never used twice. What a block held is counted per chunk
// of 64 KiB, so that a free touches neither the block nor any list: it
// counts the block out of the chunks it lies in. A chunk that holds nothing
// any more is marked, and a thread of the heap's gives the marked chunks
// back to the system in runs, while the program goes on; the whole mapping
// goes once the region holds nothing. A block that is kept keeps only its
// own chunks.
//
// The region serves one thread, the one that opened it; the program has no
// other that allocates. A block of the region freed on another thread is
// left where it is: its chunks stay with the process, and nothing breaks.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace heap_region {

class Region;

// The region that takes this thread's allocations, if any.
extern constinit thread_local Region* filling;

constexpr unsigned CHUNK_SHIFT = 16;
constexpr std::size_t CHUNK = std::size_t{1} << CHUNK_SHIFT;

// The alignment that operator new (array false) and operator new[] (array
// true) owe a request of that size: storage for any object of that size,
// and for new[] of any smaller size too, up to the default new alignment.
constexpr std::size_t alignment(std::size_t size, bool array)
{
    constexpr std::size_t most = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    if (array) {
        return size >= most ? most : std::bit_floor(size);
    }
    return std::min(size & (~size + 1), most);
}

struct Chunk {
    std::uint32_t live;   // blocks that lie in it, whole or in part
    std::uint32_t tail;   // where in it the block that reaches into the next chunks starts, plus one; 0: none
    std::uint32_t reach;  // how many chunks after this one that block reaches into
};

class Region {
public:
    // Memory of that size for the region, or false (the region is not
    // opened: its allocations go to the general heap).
    bool open(std::size_t capacity);
    // No more allocations: what the file's load allocated is all there.
    void close();

    void* allocate(std::size_t size, std::size_t align)
    {
        Stream& stream = streams_[align < __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? 1 : 0];
        std::size_t at = (stream.at + align - 1) & ~(align - 1);
        std::size_t end = at + size;
        if (end > stream.end || end < at) {
            return extend(stream, size);
        }
        stream.at = end;
        return take(at, end);
    }

    // Whether the block at memory is the region's; if so, it is freed.
    bool release(void* memory)
    {
        std::size_t at = reinterpret_cast<std::uintptr_t>(memory) - reinterpret_cast<std::uintptr_t>(data_);
        if (at >= top_) {
            return false;
        }
        if (owner_ != thread_mark()) {
            return true;
        }
        Chunk& chunk = chunks_[at >> CHUNK_SHIFT];
        if ((at & (CHUNK - 1)) + 1 != chunk.tail && chunk.live > 1 && live_ > 1) {
            --chunk.live;
            --live_;
        } else {
            release_last(at);
        }
        return true;
    }

    // Where the region hands out memory, in about that order: the threads
    // that make fresh memory ready take it from here.
    char* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }
    // Of that, what has been made ready ahead of the load; given back at
    // the close as far as the load did not reach it.
    void prepared(std::size_t size) { prepared_ = size; }

    // Has the chunks marked since the last time given back.
    void flush();

    // What tells the threads apart: each has a variable of its own there.
    static const void* thread_mark() { return &filling; }

private:
    // Where a stream of blocks goes on, and where its extent of the region
    // ends.
    struct Stream {
        std::size_t at;
        std::size_t end;
    };

    void* take(std::size_t at, std::size_t end)
    {
        std::size_t first = at >> CHUNK_SHIFT;
        ++chunks_[first].live;
        ++live_;
        if (((end - 1) >> CHUNK_SHIFT) != first) {
            reach(at, end);
        }
        return data_ + at;
    }
    // A block that reaches past its first chunk: only the last block to
    // start in a chunk can, and only it is told apart there.
    void reach(std::size_t at, std::size_t end);
    void* extend(Stream& stream, std::size_t size);
    // A block that reaches past its chunk, or the last one of its chunk or
    // of the region.
    void release_last(std::size_t at);
    void emptied(std::size_t index);
    void vacate();

    char* mapping_ = nullptr;
    std::size_t mapping_size_ = 0;
    Chunk* chunks_ = nullptr;
    // A bit for every chunk that emptied and is not yet given back, after
    // the word that says whether the thread that gives them back has been
    // asked to; both shared with that thread (std::atomic_ref).
    std::uint64_t* marks_ = nullptr;
    // Chunks marked since the thread was last asked.
    std::size_t marked_ = 0;
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    // Blocks of the default new alignment in one stream, the rest (the
    // lists' nodes) in the other: taking turns, a line's copy and its node
    // would each leave a gap to the other's alignment.
    Stream streams_[2] = {};
    // The extents handed to the streams end here.
    std::size_t top_ = 0;
    std::size_t live_ = 0;
    std::size_t prepared_ = 0;
    bool filling_ = false;
    const void* owner_ = nullptr;
};

// The regions that hold blocks, for the frees.
constexpr std::size_t MOST = 4;
extern Region* active[MOST];
extern std::size_t active_count;

// Whether memory is a block of a region; if so, it is freed.
inline bool release(void* memory)
{
    for (std::size_t i = 0; i < active_count; ++i) {
        if (active[i]->release(memory)) {
            return true;
        }
    }
    return false;
}

// A region for a file about to be read: the one that takes this thread's
// allocations from now on, or null when none could be had.
Region* open(std::size_t capacity);
// The program waits for the user: the region being filled is closed, and
// what emptied is given back.
void waiting();

} // namespace heap_region
