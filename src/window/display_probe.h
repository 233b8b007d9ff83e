#pragma once
// Whether the X display named by DISPLAY answers at all. A server that
// takes the connection and never answers would hold the window's set-up
// (inside the X library, which waits without end) for as long as it stays
// silent.

// The answer, and the connection that asked, held until the caller's own
// connection is made: an X server resets when its last client leaves, and
// the one that asked must not be that client while others come.
struct DisplayAnswer {
    bool answered = false;
    int connection = -1;

    DisplayAnswer() = default;
    DisplayAnswer(bool answered, int connection) : answered(answered), connection(connection) {}
    DisplayAnswer(DisplayAnswer&& other) noexcept;
    DisplayAnswer& operator=(DisplayAnswer&&) = delete;
    ~DisplayAnswer();
};

// Answered when the display answers a connection set-up within a few
// seconds, or is none that can be asked here (Wayland, a named host, a local
// path); not when it stays silent or a stop signal comes meanwhile. The
// set-up carries the display's cookie from the authority file (XAUTHORITY
// or ~/.Xauthority) when it has one, so a server that checks it takes the
// connection as a client's, as it takes the window's.
DisplayAnswer askDisplay();
