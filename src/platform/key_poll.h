#pragma once
// The non-blocking key poll of the frame loop: at most one key per call,
// never a wait. Tests and the preview window supply their own sources.

#include <termios.h>

inline constexpr int noKey = -1;

struct KeyPoll {
    int (*next)(void* context);  // the next waiting key, or noKey
    void* context;
};

inline int pollKey(const KeyPoll& keys) { return keys.next ? keys.next(keys.context) : noKey; }

// A terminal switched to single keys without echo; the saved mode is put
// back by stopTerminalKeys, or when the owner goes.
struct TerminalKeys {
    int fd = -1;
    bool active = false;
    termios saved{};

    TerminalKeys() = default;
    TerminalKeys(TerminalKeys&& other) noexcept;
    TerminalKeys& operator=(TerminalKeys&& other) noexcept;
    ~TerminalKeys();
};

// Starts single-key mode when fd is a terminal; otherwise the poll gives no key.
void startTerminalKeys(TerminalKeys& keys, int fd);
void stopTerminalKeys(TerminalKeys& keys);
int pollTerminalKey(void* terminalKeys);
KeyPoll terminalKeyPoll(TerminalKeys& keys);

// Waits for one key on a terminal (the error stop's "Hit any key").
void waitForTerminalKey(int fd);
