#pragma once
// SIGINT, SIGTERM and SIGHUP. They stay blocked in every thread but while
// the reader waits for ffmpeg's pipes, where ppoll lets them in and a wait
// that one ends throws Stopped.

#include <poll.h>

namespace tarvmake {

// Called before any thread starts; the threads inherit the blocked signals.
void watchStopSignals();

// ppoll over the descriptors with the stop signals let in; throws Stopped
// when one came.
void waitForInput(pollfd* fds, nfds_t count);

// A stop signal that came while it was blocked; throws Stopped.
void takePendingStopSignal();

}  // namespace tarvmake
