// The allocators, made to fail on demand: the test names which allocation
// from now on fails. The system's own code allocates with new(std::nothrow),
// which then returns null; the platform's containers with the throwing
// forms, which then throw std::bad_alloc. Each kind counts on its own.
#pragma once

#include <cstddef>
#include <vector>

// Makes the nth nothrow allocation from now (1 for the next one) fail, and
// every one after it too when sticky is set; 0 turns failing off.
void fail_allocation(long nth, bool sticky = false);

// Runs action just before the nth nothrow allocation from now, which then
// goes ahead: a way to act at an exact point of a run. Null turns it off.
void before_allocation(long nth, void (*action)());

// Number of nothrow allocations made since the counter was last reset.
long nothrow_allocations();
void reset_nothrow_allocations();

// The same for the throwing forms of new and new[].
void fail_throwing_allocation(long nth, bool sticky = false);
long throwing_allocations();
void reset_throwing_allocations();

// Calls observer with every block that delete[] releases from now on (null
// stops it): a test can see what the code under it frees.
void watch_array_releases(void (*observer)(const void* memory));

// Appends the size of every nothrow allocation from now on to sizes (with
// an allocation of its own when they grow); null stops it.
void record_allocation_sizes(std::vector<std::size_t>* sizes);
