// Arms the allocator that fails on demand from the environment, for the
// real program run in a pseudo-terminal: with FAIL_ALLOCATION=n the nth
// nothrow allocation of the run fails, with FAIL_THROWING_ALLOCATION=n the
// nth of the throwing forms. With COUNT_ALLOCATIONS set, the run ends by
// writing "throwing allocations: <made before the main window> <made in
// all>" to standard error.
#include <cstdio>
#include <cstdlib>

#include "failing_new.h"

namespace {

long before_main_window;

struct Arm {
    Arm()
    {
        if (const char* nth = std::getenv("FAIL_ALLOCATION")) {
            fail_allocation(std::atol(nth));
        }
        if (const char* nth = std::getenv("FAIL_THROWING_ALLOCATION")) {
            fail_throwing_allocation(std::atol(nth));
        }
        if (std::getenv("COUNT_ALLOCATIONS") != nullptr) {
            reset_throwing_allocations();
            // The main window is the run's first nothrow allocation.
            before_allocation(1, [] { before_main_window = throwing_allocations(); });
            std::atexit([] {
                std::fprintf(stderr, "throwing allocations: %ld %ld\n", before_main_window, throwing_allocations());
            });
        }
    }
} arm;

} // namespace
