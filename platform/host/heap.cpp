// The C++ operators of the program on its heap, the mimalloc library that
// serves malloc for the whole process: the library's own operators, built
// as C, end the process when memory runs out, where the language says that
// new throws std::bad_alloc and its nothrow form gives null. Replacing them
// here keeps every allocation on the one heap, with the language's rules.
// While a file is read whole, the region made for it serves them first
// (heap_region.h).
#include <cstdlib>
#include <new>

#include "heap_region.h"

namespace {

void* allocate(std::size_t size, bool array) noexcept
{
    if (size == 0) {
        size = 1;
    }
    if (heap_region::filling != nullptr) {
        if (void* memory = heap_region::filling->allocate(size, heap_region::alignment(size, array))) {
            return memory;
        }
    }
    return std::malloc(size);
}

void* allocate_or_throw(std::size_t size, bool array)
{
    void* memory = allocate(size, array);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void release(void* memory) noexcept
{
    if (!heap_region::release(memory)) {
        std::free(memory);
    }
}

} // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size, false); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, true); }

void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
