/*
 * Replaces the global operator new and delete of the program it is linked into. Throwing and
 * nothrow requests go through separate countdowns, which decide whether a call gets memory from
 * malloc or fails; the nothrow path first records the size and runs a pending action. The arming
 * functions and the operators share this state as plain globals, without a lock.
 */
#include "failing_new.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

struct Countdown {
    // Requests left up to and including the one that fails; at 0 nothing is armed.
    long countdown = 0;
    bool keep_failing = false;
    // Counts the requests made to fail as well as those that get memory.
    long allocations = 0;

    bool should_fail()
    {
        ++allocations;
        // After fail(3, false) two calls take the countdown to 1, the third to 0 and fails, and
        // later calls find it off. Sticky puts it back to 1, so that the next call fails too.
        if (countdown > 0 && --countdown == 0) {
            countdown = keep_failing ? 1 : 0;
            return true;
        }
        return false;
    }

    void fail(long nth, bool sticky)
    {
        countdown = nth;
        keep_failing = sticky;
    }
};

// Initialized at compile time, so static constructors in other files can already allocate and arm
// failures.
Countdown nothrow_forms;
Countdown throwing_forms;
long action_countdown;
void (*pending_action)();
void (*array_release_observer)(const void*);
std::vector<std::size_t>* recorded_sizes;

bool nothrow_should_fail(std::size_t size)
{
    if (recorded_sizes != nullptr) {
        // The vector grows through the throwing new: this adds to that count but does not come
        // back here.
        recorded_sizes->push_back(size);
    }
    // The countdown is at 0 before the action runs, so allocations inside it do not start it
    // again. As the failure test comes afterwards, the action can still make this very request
    // fail with fail_allocation(1).
    if (action_countdown > 0 && --action_countdown == 0 && pending_action != nullptr) {
        pending_action();
    }
    return nothrow_forms.should_fail();
}

// Every form takes its memory from malloc and gives it back with free, so
// that whichever form allocates, the ordinary delete releases it.
void* allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* allocate_or_throw(std::size_t size)
{
    // An armed failure and a real lack of memory end in the same throw.
    void* memory = throwing_forms.should_fail() ? nullptr : allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void* allocate_or_null(std::size_t size) noexcept { return nothrow_should_fail(size) ? nullptr : allocate(size); }

void release_array(void* memory) noexcept
{
    // Called before the free, while the observer can still read the block.
    if (array_release_observer != nullptr && memory != nullptr) {
        array_release_observer(memory);
    }
    std::free(memory);
}

} // namespace

void fail_allocation(long nth, bool sticky) { nothrow_forms.fail(nth, sticky); }

void before_allocation(long nth, void (*action)())
{
    action_countdown = nth;
    pending_action = action;
}

long nothrow_allocations() { return nothrow_forms.allocations; }
void reset_nothrow_allocations() { nothrow_forms.allocations = 0; }

void fail_throwing_allocation(long nth, bool sticky) { throwing_forms.fail(nth, sticky); }
long throwing_allocations() { return throwing_forms.allocations; }
void reset_throwing_allocations() { throwing_forms.allocations = 0; }

void watch_array_releases(void (*observer)(const void* memory)) { array_release_observer = observer; }

void record_allocation_sizes(std::vector<std::size_t>* sizes) { recorded_sizes = sizes; }

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { release_array(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release_array(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release_array(memory); }
