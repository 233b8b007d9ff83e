#include "tarvmake/stop_signal_wait.h"

#include "tarvmake/run_end.h"

#include <cerrno>
#include <csignal>
#include <ctime>

namespace tarvmake {

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int writeSignals[] = {SIGPIPE, SIGXFSZ};

volatile std::sig_atomic_t received = 0;
sigset_t watched;         // the stop signals handled here
sigset_t ignoredByCaller;  // of the stop and write signals

// The first signal decides the end; later ones change nothing.
void note(int signal)
{
    if (!received) received = signal;
}

bool ignoredNow(int signal)
{
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

void watchStopSignals()
{
    sigemptyset(&watched);
    sigemptyset(&ignoredByCaller);
    for (int signal : writeSignals) {
        if (ignoredNow(signal)) sigaddset(&ignoredByCaller, signal);
        std::signal(signal, SIG_IGN);
    }
    for (int signal : stopSignals) {
        if (ignoredNow(signal)) sigaddset(&ignoredByCaller, signal);
        else sigaddset(&watched, signal);
    }
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    for (int signal : stopSignals)
        if (sigismember(&watched, signal)) sigaction(signal, &action, nullptr);
}

sigset_t signalsResetForChildren()
{
    sigset_t reset;
    sigemptyset(&reset);
    for (int signal : stopSignals)
        if (!sigismember(&ignoredByCaller, signal)) sigaddset(&reset, signal);
    for (int signal : writeSignals)
        if (!sigismember(&ignoredByCaller, signal)) sigaddset(&reset, signal);
    return reset;
}

void waitForInput(pollfd* fds, nfds_t count)
{
    sigset_t open;
    pthread_sigmask(SIG_SETMASK, nullptr, &open);
    for (int signal : stopSignals) sigdelset(&open, signal);
    while (ppoll(fds, count, nullptr, &open) < 0) {
        if (errno != EINTR) break;
        if (received) throw Stopped{received};
    }
    if (received) throw Stopped{received};
}

void takePendingStopSignal()
{
    timespec now{};
    int signal = sigtimedwait(&watched, nullptr, &now);
    if (received) throw Stopped{received};
    if (signal > 0) throw Stopped{signal};
}

}  // namespace tarvmake
