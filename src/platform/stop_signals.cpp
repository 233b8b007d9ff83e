#include "platform/stop_signals.h"

#include "platform/monotonic_clock.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int writeSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int stopSignalCount = 3, writeSignalCount = 2;

// A stop signal gives a read that waits on a writer this long to bring the
// rest of the record in progress; a writer that does not go on keeps the
// program no longer.
constexpr std::int64_t stopGraceNs = 500'000'000;

struct sigaction savedStopActions[stopSignalCount], savedWriteActions[writeSignalCount];
bool watching = false;
// Read by the window's watch thread too.
std::atomic<int> received = 0;
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");
std::int64_t graceEnd = 0;  // 0: no waiting read has seen the signal yet
char unfinishedOutput[4200];  // a path of up to 4096 characters
FileIdentity unfinishedIdentity;
int terminalToRestore = -1;
termios terminalMode;

void endInDialog(int signal)
{
    if (unfinishedOutput[0]) removeOwnFile(unfinishedOutput, unfinishedIdentity);
    if (terminalToRestore >= 0) tcsetattr(terminalToRestore, TCSANOW, &terminalMode);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void noteInConversion(int signal) { received = signal; }

bool ignored(const struct sigaction& action) { return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN; }

void handleStopSignals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = 0;  // a waiting read returns and sees the signal
    sigemptyset(&action.sa_mask);
    if (!watching) {
        for (int i = 0; i < stopSignalCount; ++i) sigaction(stopSignals[i], nullptr, &savedStopActions[i]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (int i = 0; i < writeSignalCount; ++i) sigaction(writeSignals[i], &ignore, &savedWriteActions[i]);
    }
    for (int i = 0; i < stopSignalCount; ++i)
        if (!ignored(savedStopActions[i])) sigaction(stopSignals[i], &action, nullptr);
    watching = true;
}

}  // namespace

void watchStopSignalsInDialog()
{
    received = 0;
    graceEnd = 0;
    unfinishedOutput[0] = 0;
    handleStopSignals(endInDialog);
}

void setUnfinishedOutput(const char* path, const FileIdentity& identity)
{
    unfinishedOutput[0] = 0;
    if (!path || std::strlen(path) >= sizeof unfinishedOutput || !identity.regular) return;
    unfinishedIdentity = identity;
    std::strcpy(unfinishedOutput, path);
}

void watchStopSignalsInConversion() { handleStopSignals(noteInConversion); }

int stopSignalReceived() { return received; }

bool stopSignalGraceOver()
{
    if (!received) return false;
    if (graceEnd == 0) graceEnd = monotonicNs() + stopGraceNs;
    return monotonicNs() >= graceEnd;
}

void restoreTerminalOnStopSignal(int fd, const termios* saved)
{
    terminalToRestore = -1;
    if (!saved) return;
    terminalMode = *saved;
    terminalToRestore = fd;
}

StopSignalsHeld::StopSignalsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : stopSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void restoreStopSignals()
{
    if (!watching) return;
    for (int i = 0; i < stopSignalCount; ++i) sigaction(stopSignals[i], &savedStopActions[i], nullptr);
    for (int i = 0; i < writeSignalCount; ++i) sigaction(writeSignals[i], &savedWriteActions[i], nullptr);
    watching = false;
    unfinishedOutput[0] = 0;
}

void ignoreWriteSignals()
{
    for (int signal : writeSignals) std::signal(signal, SIG_IGN);
}
