#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT. They stay blocked in every thread
// but while the reader waits for ffmpeg's pipes, where ppoll lets them in
// and a wait that one ends throws Stopped. A stop signal that the caller
// ignored (nohup, a script's background job) stays ignored, for tarvmake
// and for its ffmpeg runs. SIGPIPE and SIGXFSZ are ignored, so that a write
// to a closed pipe or beyond the file size limit fails and is said as any
// other failure.

#include <poll.h>
#include <signal.h>

namespace tarvmake {

// Called before any thread starts; the threads inherit the blocked signals.
void watchStopSignals();

// The signals a child gets back at their defaults: those tarvmake changed,
// but none the caller ignored.
sigset_t signalsResetForChildren();

// ppoll over the descriptors with the stop signals let in; throws Stopped
// when one came.
void waitForInput(pollfd* fds, nfds_t count);

// A stop signal that came while it was blocked; throws Stopped.
void takePendingStopSignal();

}  // namespace tarvmake
