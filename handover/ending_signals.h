// The signals whose default action ends a process, and ending by one as if
// it had never been caught, so that whoever waits for us sees that signal.
// Both programs catch these to tidy up first: the launcher to give the
// terminal back, the play command to pass them on to its child. What must
// be done as one, with no handler between its steps, holds them back.
#pragma once

#include <csignal>

namespace handover {

// Every signal whose default action ends a process, with or without a
// core, that a process can catch (all but SIGKILL), the real-time ones
// included.
sigset_t ending_signals();

// Whether a signal is one of those.
bool ends_process(int signal);

// Ends the process by the signal: its default action back, the signal let
// through and raised. Async-signal-safe, for a handler's last act.
[[noreturn]] void end_by_signal(int signal);

// Holds signals back for as long as it lives: one signal, or every one.
class SignalsHeld {
public:
    explicit SignalsHeld(int only = 0)
    {
        sigset_t held;
        sigemptyset(&held);
        if (only != 0) {
            sigaddset(&held, only);
        } else {
            sigfillset(&held);
        }
        sigprocmask(SIG_BLOCK, &held, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};

} // namespace handover
