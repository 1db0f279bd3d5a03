// The Ctrl-Break guard: a handler on interrupt 1Bh that only raises a flag,
// which the key loops test before every wait.
#pragma once

#include <atomic>
#include <cstdint>

#include "dos.h"

// Written by the interrupt (a signal on this platform), so it is a lock-free
// atomic: every test reads it from memory.
extern std::atomic<std::uint8_t> g_break_pressed;
static_assert(std::atomic<std::uint8_t>::is_always_lock_free);

extern InterruptVector g_saved_break_vector;

void install_break_guard();
void remove_break_guard();
void break_handler();
