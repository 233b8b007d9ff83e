#include "platform/stop_signals.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction savedActions[3];
bool watching = false;
volatile std::sig_atomic_t received = 0;
char unfinishedOutput[4200];  // a path of up to 4096 characters
int terminalToRestore = -1;
termios terminalMode;

void endInDialog(int signal)
{
    if (unfinishedOutput[0]) unlink(unfinishedOutput);
    if (terminalToRestore >= 0) tcsetattr(terminalToRestore, TCSANOW, &terminalMode);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void noteInConversion(int signal) { received = signal; }

void handleStopSignals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;  // reads go on; the loop looks at the signal between chunks
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(stopSignals[i], &action, watching ? nullptr : &savedActions[i]);
    watching = true;
}

}  // namespace

void watchStopSignalsInDialog()
{
    received = 0;
    unfinishedOutput[0] = 0;
    handleStopSignals(endInDialog);
}

void setUnfinishedOutput(const char* path)
{
    if (!path || std::strlen(path) >= sizeof unfinishedOutput) {
        unfinishedOutput[0] = 0;
        return;
    }
    std::strcpy(unfinishedOutput, path);
}

void watchStopSignalsInConversion() { handleStopSignals(noteInConversion); }

int stopSignalReceived() { return received; }

void restoreTerminalOnStopSignal(int fd, const termios* saved)
{
    terminalToRestore = -1;
    if (!saved) return;
    terminalMode = *saved;
    terminalToRestore = fd;
}

void restoreStopSignals()
{
    if (!watching) return;
    for (int i = 0; i < 3; ++i) sigaction(stopSignals[i], &savedActions[i], nullptr);
    watching = false;
    unfinishedOutput[0] = 0;
}
