// What the heap is told of what comes. A file that is opened for reading
// is usually read whole: a heap that knows ahead can lay out what the load
// allocates in a region of its own and have its fresh pages made ready in
// bulk, away from the program's thread; and once the program waits for the
// user, the load is over. The DOS file layer tells of the file, the BIOS
// keyboard service of the wait; the heap that can use it registers how
// (heap_load.cpp). Under another heap (the sanitizers', the tests') nothing
// is registered and nothing happens.
#pragma once

#include <cstdint>

// A file just opened for reading, on descriptor fd.
void heap_hint_file(int fd);
// The program is about to wait for the user.
void heap_hint_waiting();

struct HeapHints {
    // A regular file of that many bytes, open on fd (which it may read with
    // pread, leaving the offset as it is); it must return at once.
    void (*file)(int fd, std::uint64_t file_size);
    void (*waiting)();
};
void heap_hints_register(HeapHints hints);
