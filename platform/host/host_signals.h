// The host signals whose default action ends a process (ending_signals.h).
// From power-on the machine catches each one that was not ignored when the
// process started, so that what the platform changed on the host is put
// back first; the signal then ends the process as it would have without
// us, and the shell sees 128 + its number. A signal that was ignored stays
// ignored, and one that already had a handler keeps it.
//
// SIGINT is not among them: it is the Ctrl-Break key (dos.h). SIGPIPE is
// ignored while the machine runs: standard output carries messages only,
// and a reader that went away must not end the program.
#pragma once

#include <csignal>

#include "ending_signals.h"

// Takes the signals; called by power-on, and again changes nothing.
void host_signals_take();

// Adds an action for the moment a signal ends the process. It runs inside
// the signal handler, so it may only do what is async-signal-safe; the
// newest runs first.
void host_signals_at_death(void (*action)());

// Whether a signal is one of those taken.
bool host_signal_taken(int signal);

using handover::SignalsHeld;
