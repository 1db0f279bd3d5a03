// The region's mapping, its closing, and the giving back of its memory
// (heap_region.h).
#include "heap_region.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace heap_region {

constinit thread_local Region* filling = nullptr;
Region* active[MOST];
std::size_t active_count = 0;

namespace {

Region pool[MOST];

using Word = std::atomic_ref<std::uint64_t>;
constexpr std::size_t WORD_BITS = 64;

// The thread that gives back is asked to once this many chunks (4 MiB)
// emptied: a region that keeps a block after the rest was freed keeps at
// most that much more until the program next waits for the user.
constexpr std::size_t RUN = 64;

// Giving back 160 MiB costs the kernel about 16 ms here, which the program
// would spend between the user's key and the screen it answers with. A
// thread of the heap's does it instead, in the order it was asked to.
struct Job {
    enum Kind { RANGE, UNMAP, MARKED } kind;
    char* start;       // the memory; for MARKED, the region's first chunk
    std::size_t size;  // its size; for MARKED, the region's chunks
    std::uint64_t* marks;
};

void give_back_run(char* data, std::size_t first, std::size_t end)
{
    if (end > first) {
        madvise(data + first * CHUNK, (end - first) * CHUNK, MADV_DONTNEED);
    }
}

// The marked chunks, in runs of neighbours. The request is taken back
// first, so that a chunk marked while the marks are read is given back
// now or asked for again.
void give_back_marked(const Job& job)
{
    Word(job.marks[0]).store(0);
    std::size_t first = 0;
    std::size_t end = 0;
    for (std::size_t w = 0; w * WORD_BITS < job.size; ++w) {
        std::uint64_t bits = Word(job.marks[1 + w]).exchange(0);
        while (bits != 0) {
            std::size_t k = w * WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            if (k != end) {
                give_back_run(job.start, first, end);
                first = k;
            }
            end = k + 1;
        }
    }
    give_back_run(job.start, first, end);
}

void carry_out(const Job& job)
{
    switch (job.kind) {
    case Job::RANGE:
        madvise(job.start, job.size, MADV_DONTNEED);
        break;
    case Job::UNMAP:
        munmap(job.start, job.size);
        break;
    case Job::MARKED:
        give_back_marked(job);
        break;
    }
}

constexpr std::size_t QUEUE = 64;
Job queue[QUEUE];
std::size_t queue_first = 0;
std::size_t queue_count = 0;
pthread_mutex_t queue_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t queue_filled = PTHREAD_COND_INITIALIZER;
pthread_cond_t queue_room = PTHREAD_COND_INITIALIZER;
enum class Giver { NOT_STARTED, RUNNING, NONE };
Giver giver = Giver::NOT_STARTED;

void* give_back_in_turn(void*)
{
    pthread_mutex_lock(&queue_lock);
    for (;;) {
        while (queue_count == 0) {
            pthread_cond_wait(&queue_filled, &queue_lock);
        }
        Job job = queue[queue_first];
        queue_first = (queue_first + 1) % QUEUE;
        --queue_count;
        pthread_cond_signal(&queue_room);
        pthread_mutex_unlock(&queue_lock);
        carry_out(job);
        pthread_mutex_lock(&queue_lock);
    }
}

// The thread takes no signal, and has a small stack: the address space is
// the program's.
void start_giver()
{
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    giver = Giver::NONE;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, std::size_t{64} << 10);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        if (pthread_create(&thread, &attributes, give_back_in_turn, nullptr) == 0) {
            giver = Giver::RUNNING;
        }
        pthread_attr_destroy(&attributes);
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Without the thread the program's thread does it. With it, a full queue
// waits for room rather than do it here: the thread may be reading the
// marks of a mapping that a job here would unmap.
void give_back(const Job& job)
{
    if (giver != Giver::RUNNING) {
        carry_out(job);
        return;
    }
    pthread_mutex_lock(&queue_lock);
    while (queue_count == QUEUE) {
        pthread_cond_wait(&queue_room, &queue_lock);
    }
    queue[(queue_first + queue_count) % QUEUE] = job;
    ++queue_count;
    pthread_cond_signal(&queue_filled);
    pthread_mutex_unlock(&queue_lock);
}

std::size_t round_up(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

// What a stream takes of the region at a time. A block that does not fit in
// what is left of its stream's extent starts the next one: the gap is
// smaller than the block, and the memory file's blocks fill an extent
// exactly.
constexpr std::size_t EXTENT = std::size_t{1} << 20;

} // namespace

bool Region::open(std::size_t capacity)
{
    long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || CHUNK % static_cast<std::size_t>(page) != 0 || capacity > (std::size_t{1} << 40)) {
        return false;
    }
    capacity = round_up(capacity, CHUNK);
    std::size_t chunks = capacity / CHUNK;
    std::size_t chunks_size = round_up(chunks * sizeof(Chunk), sizeof(std::uint64_t));
    std::size_t marks_size = (1 + (chunks + WORD_BITS - 1) / WORD_BITS) * sizeof(std::uint64_t);
    std::size_t header = round_up(chunks_size + marks_size, static_cast<std::size_t>(page));
    // The data starts where a page table does (2 MiB of pages of 4 KiB),
    // so that the threads that make it ready, each on whole page tables,
    // never wait for each other's lock; the header lies just before it.
    constexpr std::size_t TABLE = std::size_t{2} << 20;
    std::size_t span = TABLE + header + capacity;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    char* raw = static_cast<char*>(mapped);
    data_ = reinterpret_cast<char*>(round_up(reinterpret_cast<std::uintptr_t>(raw) + header, TABLE));
    mapping_ = data_ - header;
    mapping_size_ = header + capacity;
    if (mapping_ != raw) {
        munmap(raw, static_cast<std::size_t>(mapping_ - raw));
    }
    if (mapping_ + mapping_size_ != raw + span) {
        munmap(mapping_ + mapping_size_, static_cast<std::size_t>(raw + span - (mapping_ + mapping_size_)));
    }
    // Huge pages would be split by the chunks given back, and the memory
    // counted in their size; fresh ones are slow on some machines.
    madvise(mapping_, mapping_size_, MADV_NOHUGEPAGE);
    chunks_ = reinterpret_cast<Chunk*>(mapping_);
    marks_ = reinterpret_cast<std::uint64_t*>(mapping_ + chunks_size);
    marked_ = 0;
    capacity_ = capacity;
    streams_[0] = streams_[1] = {};
    top_ = 0;
    live_ = 0;
    prepared_ = 0;
    filling_ = true;
    owner_ = thread_mark();
    return true;
}

void Region::reach(std::size_t at, std::size_t end)
{
    std::size_t first = at >> CHUNK_SHIFT;
    std::size_t last = (end - 1) >> CHUNK_SHIFT;
    chunks_[first].tail = static_cast<std::uint32_t>((at & (CHUNK - 1)) + 1);
    chunks_[first].reach = static_cast<std::uint32_t>(last - first);
    for (std::size_t k = first + 1; k <= last; ++k) {
        ++chunks_[k].live;
    }
}

void Region::release_last(std::size_t at)
{
    std::size_t index = at >> CHUNK_SHIFT;
    std::size_t last = index;
    if ((at & (CHUNK - 1)) + 1 == chunks_[index].tail) {
        last += chunks_[index].reach;
    }
    for (std::size_t k = index; k <= last; ++k) {
        if (--chunks_[k].live == 0 && !filling_) {
            emptied(k);
        }
    }
    if (--live_ == 0 && !filling_) {
        vacate();
    }
}

// A block of an extent or more has one of its own, and the stream goes on
// where it was.
void* Region::extend(Stream& stream, std::size_t size)
{
    std::size_t extent = round_up(size, CHUNK);
    if (extent > capacity_ - top_) {
        close();
        return nullptr;
    }
    std::size_t at = top_;
    if (extent < EXTENT) {
        extent = std::min(EXTENT, capacity_ - top_);
        stream = {at + size, at + extent};
    }
    top_ += extent;
    return take(at, at + size);
}

// The chunks that emptied while the region filled go back now (and so do
// the ends of extents that no block reached); so does what was made ready
// beyond the extents.
void Region::close()
{
    if (!filling_) {
        return;
    }
    filling_ = false;
    if (filling == this) {
        filling = nullptr;
    }
    if (live_ == 0) {
        vacate();
        return;
    }
    for (std::size_t k = 0; k < top_ / CHUNK; ++k) {
        if (chunks_[k].live == 0) {
            emptied(k);
        }
    }
    flush();
    if (prepared_ > top_) {
        give_back({Job::RANGE, data_ + top_, prepared_ - top_, nullptr});
    }
}

void Region::emptied(std::size_t index)
{
    Word(marks_[1 + index / WORD_BITS]).fetch_or(std::uint64_t{1} << (index % WORD_BITS));
    if (++marked_ >= RUN) {
        flush();
    }
}

void Region::flush()
{
    if (marked_ == 0) {
        return;
    }
    marked_ = 0;
    if (Word(marks_[0]).exchange(1) == 0) {
        give_back({Job::MARKED, data_, capacity_ / CHUNK, marks_});
    }
}

// Nothing is left: the whole mapping goes, the chunks marked with it.
void Region::vacate()
{
    for (std::size_t i = 0; i < active_count; ++i) {
        if (active[i] == this) {
            active[i] = active[--active_count];
            break;
        }
    }
    give_back({Job::UNMAP, mapping_, mapping_size_, nullptr});
    mapping_ = nullptr;
    data_ = nullptr;
    capacity_ = top_ = 0;
}

Region* open(std::size_t capacity)
{
    if (filling != nullptr) {
        filling->close();
    }
    Region* region = nullptr;
    for (Region& candidate : pool) {
        if (candidate.data() == nullptr) {
            region = &candidate;
            break;
        }
    }
    if (region == nullptr || !region->open(capacity)) {
        return nullptr;
    }
    if (giver == Giver::NOT_STARTED) {
        start_giver();
    }
    active[active_count++] = region;
    filling = region;
    return region;
}

void waiting()
{
    if (filling != nullptr) {
        filling->close();
    }
    for (std::size_t i = 0; i < active_count; ++i) {
        active[i]->flush();
    }
}

} // namespace heap_region
