#pragma once
// Whether the X display named by DISPLAY answers at all. A server that
// takes the connection and never answers would hold the window's set-up
// (inside SDL, which waits without end) for as long as it stays silent.

// True when the display answers a connection set-up within a few seconds,
// or is none that can be asked here (Wayland, a named host, a local path);
// false when it stays silent or a stop signal comes meanwhile.
bool displayAnswers();
