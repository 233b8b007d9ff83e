#include "tarvmake/stop_signal_wait.h"

#include "tarvmake/run_end.h"

#include <cerrno>
#include <csignal>
#include <ctime>

namespace tarvmake {

namespace {

volatile std::sig_atomic_t received = 0;

void note(int signal) { received = signal; }

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    return set;
}

}  // namespace

void watchStopSignals()
{
    sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void waitForInput(pollfd* fds, nfds_t count)
{
    sigset_t open;
    pthread_sigmask(SIG_SETMASK, nullptr, &open);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&open, signal);
    while (ppoll(fds, count, nullptr, &open) < 0) {
        if (errno != EINTR) break;
        if (received) throw Stopped{received};
    }
    if (received) throw Stopped{received};
}

void takePendingStopSignal()
{
    sigset_t set = stopSignals();
    timespec now{};
    int signal = sigtimedwait(&set, nullptr, &now);
    if (signal > 0) throw Stopped{signal};
    if (received) throw Stopped{received};
}

}  // namespace tarvmake
