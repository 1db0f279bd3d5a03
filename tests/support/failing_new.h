// The allocator the system uses (new with std::nothrow), made to fail on
// demand: the test names which allocation from now on returns null.
#pragma once

// Makes the nth nothrow allocation from now (1 for the next one) fail, and
// every one after it too when sticky is set; 0 turns failing off.
void fail_allocation(long nth, bool sticky = false);

// Runs action just before the nth nothrow allocation from now, which then
// goes ahead: a way to act at an exact point of a run. Null turns it off.
void before_allocation(long nth, void (*action)());

// Number of nothrow allocations made since the counter was last reset.
long nothrow_allocations();
void reset_nothrow_allocations();
