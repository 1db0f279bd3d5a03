// Fresh memory for a file about to be read whole. The first touch of every
// page that the kernel hands a process costs a fault of its own; a heap
// that knows ahead how much it will soon give out can have those pages
// made ready in bulk, away from the program's thread. The DOS file layer
// says when a file is opened for reading; the heap that can prepare memory
// registers how (heap_arena.cpp). Under another heap (the sanitizers', the
// tests') nothing is registered and nothing happens.
#pragma once

#include <cstdint>

// A file just opened for reading, on descriptor fd.
void heap_prefill_for_file(int fd);

// How the heap prepares memory for the load of a regular file of that many
// bytes, open on fd (which it may read with pread, leaving the offset as it
// is); it must return at once.
using HeapPrefill = void (*)(int fd, std::uint64_t file_size);
void heap_prefill_register(HeapPrefill prefill);
