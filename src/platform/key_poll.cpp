#include "platform/key_poll.h"

#include "platform/stop_signals.h"

#include <poll.h>
#include <unistd.h>

static termios singleKeyMode(const termios& saved, cc_t minimum)
{
    termios mode = saved;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // ISIG stays: Ctrl-C still works
    mode.c_cc[VMIN] = minimum;
    mode.c_cc[VTIME] = 0;
    return mode;
}

void startTerminalKeys(TerminalKeys& keys, int fd)
{
    stopTerminalKeys(keys);
    keys.fd = fd;
    keys.active = isatty(fd) == 1 && tcgetattr(fd, &keys.saved) == 0;
    if (!keys.active) return;
    termios mode = singleKeyMode(keys.saved, 0);
    restoreTerminalOnStopSignal(fd, &keys.saved);
    keys.active = tcsetattr(fd, TCSANOW, &mode) == 0;
    if (!keys.active) restoreTerminalOnStopSignal(fd, nullptr);
}

void stopTerminalKeys(TerminalKeys& keys)
{
    if (!keys.active) return;
    tcsetattr(keys.fd, TCSANOW, &keys.saved);
    keys.active = false;
    restoreTerminalOnStopSignal(keys.fd, nullptr);
}

TerminalKeys::TerminalKeys(TerminalKeys&& other) noexcept : fd(other.fd), active(other.active), saved(other.saved)
{
    other.active = false;
}

TerminalKeys& TerminalKeys::operator=(TerminalKeys&& other) noexcept
{
    if (this == &other) return *this;
    stopTerminalKeys(*this);
    fd = other.fd;
    active = other.active;
    saved = other.saved;
    other.active = false;
    return *this;
}

TerminalKeys::~TerminalKeys() { stopTerminalKeys(*this); }

int pollTerminalKey(void* terminalKeys)
{
    auto& keys = *static_cast<TerminalKeys*>(terminalKeys);
    if (!keys.active) return noKey;
    pollfd waiting{keys.fd, POLLIN, 0};
    if (poll(&waiting, 1, 0) != 1 || !(waiting.revents & POLLIN)) return noKey;
    unsigned char key;
    // A read of 0 bytes is a closed terminal: no key, never a spin on it.
    return read(keys.fd, &key, 1) == 1 ? key : noKey;
}

KeyPoll terminalKeyPoll(TerminalKeys& keys) { return KeyPoll{pollTerminalKey, &keys}; }

void waitForTerminalKey(int fd)
{
    termios saved;
    if (isatty(fd) != 1 || tcgetattr(fd, &saved) != 0) return;
    termios mode = singleKeyMode(saved, 1);
    restoreTerminalOnStopSignal(fd, &saved);
    tcsetattr(fd, TCSANOW, &mode);
    // A stop signal ends the wait as a key would.
    pollfd waiting{fd, POLLIN, 0};
    int ready = 0;
    while (ready == 0 && !stopSignalReceived()) ready = poll(&waiting, 1, 100);
    unsigned char key;
    [[maybe_unused]] ssize_t got = ready > 0 ? read(fd, &key, 1) : 0;
    tcsetattr(fd, TCSANOW, &saved);
    restoreTerminalOnStopSignal(fd, nullptr);
}
