#include "host_signals.h"

#include <csignal>
#include <iterator>

namespace {

// Every signal whose default action is to terminate, with or without a
// core, but SIGINT, SIGPIPE and SIGKILL; the real-time signals are added at
// run time.
constexpr int ENDING[] = {SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                          SIGUSR1, SIGSEGV, SIGUSR2,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                          SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

constexpr int MAX_ACTIONS = 8;
void (*volatile actions[MAX_ACTIONS])();
volatile std::sig_atomic_t action_count = 0;
bool taken = false;

void on_ending_signal(int signal)
{
    for (int i = action_count - 1; i >= 0; --i) {
        actions[i]();
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

void take(int signal)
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
    // Every other ending signal waits while the actions run, so that none
    // of them runs twice.
    sigemptyset(&ours.sa_mask);
    for (int other : ENDING) {
        sigaddset(&ours.sa_mask, other);
    }
    ours.sa_flags = SA_RESTART;
    sigaction(signal, &ours, nullptr);
}

} // namespace

bool host_signal_ends_process(int signal)
{
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
        return true;
    }
    for (int ending : ENDING) {
        if (ending == signal) {
            return true;
        }
    }
    return false;
}

void host_signals_take()
{
    if (taken) {
        return;
    }
    taken = true;
    for (int signal : ENDING) {
        take(signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        take(signal);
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
