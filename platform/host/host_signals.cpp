#include "host_signals.h"

#include <csignal>

#include "ending_signals.h"

namespace {

constexpr int MAX_ACTIONS = 8;
void (*volatile actions[MAX_ACTIONS])();
volatile std::sig_atomic_t action_count = 0;
bool already_taken = false;

// Those ending ones but SIGINT, the Ctrl-Break key (dos.h), and SIGPIPE,
// which is ignored.
sigset_t taken_signals()
{
    sigset_t set = handover::ending_signals();
    sigdelset(&set, SIGINT);
    sigdelset(&set, SIGPIPE);
    return set;
}

void on_ending_signal(int signal)
{
    for (int i = action_count - 1; i >= 0; --i) {
        actions[i]();
    }
    handover::end_by_signal(signal);
}

void take(int signal, const sigset_t& others)
{
    // Only a signal's default action is replaced: one that was ignored
    // stays ignored, and a handler that a host of ours installed (a test
    // runner's alarm, say) stays its own.
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) ||
        previous.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction ours {};
    ours.sa_handler = on_ending_signal;
    // Every other one taken waits while the actions run, so that none of
    // them runs twice.
    ours.sa_mask = others;
    ours.sa_flags = SA_RESTART;
    sigaction(signal, &ours, nullptr);
}

} // namespace

bool host_signal_taken(int signal)
{
    sigset_t set = taken_signals();
    return signal > 0 && sigismember(&set, signal) == 1;
}

void host_signals_take()
{
    if (already_taken) {
        return;
    }
    already_taken = true;
    sigset_t ours = taken_signals();
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (sigismember(&ours, signal) == 1) {
            take(signal, ours);
        }
    }
    struct sigaction pipe;
    sigaction(SIGPIPE, nullptr, &pipe);
    pipe.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &pipe, nullptr);
}

void host_signals_at_death(void (*action)())
{
    if (action_count < MAX_ACTIONS) {
        actions[action_count] = action;
        action_count = action_count + 1;
    }
}
