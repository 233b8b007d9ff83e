#pragma once
// The connection to the X display that DISPLAY names, in any form the X
// library accepts (a local or abstract socket, a named or numeric host).
// The X library waits without end for a server that stays silent, and
// resumes its waits after every signal. So the connection is made by a
// thread of its own while the caller waits a few seconds at most, and that
// thread then watches every call made on it: one that keeps waiting on the
// server longer, or past a stop signal, has the connection cut under it,
// and the window goes on without the server.

#include <memory>

struct _XDisplay;
struct XServerWatch;

// Move-only; disconnected when it goes.
struct XServer {
    _XDisplay* display = nullptr;  // null: not connected
    std::shared_ptr<XServerWatch> watch;

    XServer() = default;
    XServer(XServer&& other) noexcept;
    XServer& operator=(XServer&& other) noexcept;
    ~XServer();
};

// Connected and answered within a few seconds. Not connected when the
// server stays silent, sends what is no answer or refuses, when a stop
// signal comes meanwhile, when the X library is not installed, or when the
// authority file (XAUTHORITY, or ~/.Xauthority) is no regular file of a
// size the X library reads at once.
XServer connectXServer();

// The connection broke or was cut: nothing more goes to the server.
bool xServerLost(const XServer& server);

// Held around every call that may wait on the server.
class XServerCall {
public:
    explicit XServerCall(const XServer& server);
    XServerCall(const XServerCall&) = delete;
    XServerCall& operator=(const XServerCall&) = delete;
    ~XServerCall();

private:
    XServerWatch* watch_;
};

// Closes the connection, waiting on the server as long as for any call.
void disconnectXServer(XServer& server);
