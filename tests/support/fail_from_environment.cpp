// Arms the allocator that fails on demand from the environment, for the
// real program run in a pseudo-terminal: with FAIL_ALLOCATION=n the nth
// nothrow allocation of the run fails.
#include <cstdlib>

#include "failing_new.h"

namespace {

struct Arm {
    Arm()
    {
        if (const char* nth = std::getenv("FAIL_ALLOCATION")) {
            fail_allocation(std::atol(nth));
        }
    }
} arm;

} // namespace
