#include "failing_new.h"

#include <cstddef>
#include <new>

namespace {

long countdown;
bool keep_failing;
long allocations;
long action_countdown;
void (*pending_action)();

bool should_fail()
{
    ++allocations;
    if (action_countdown > 0 && --action_countdown == 0 && pending_action != nullptr) {
        pending_action();
    }
    if (countdown > 0 && --countdown == 0) {
        countdown = keep_failing ? 1 : 0;
        return true;
    }
    return false;
}

} // namespace

void fail_allocation(long nth, bool sticky)
{
    countdown = nth;
    keep_failing = sticky;
}

void before_allocation(long nth, void (*action)())
{
    action_countdown = nth;
    pending_action = action;
}

long nothrow_allocations() { return allocations; }
void reset_nothrow_allocations() { allocations = 0; }

// Memory from these goes back through the ordinary operator delete, since
// it comes from the ordinary operator new.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (should_fail()) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (should_fail()) {
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
