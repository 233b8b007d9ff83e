#pragma once
// SIGINT, SIGTERM and SIGHUP. During the dialog they end the program at
// once, taking away an output file that has no header yet. During the
// conversion they are noted, and the frame loop ends between two records
// as it does for the quit key; the status is then 128 + the signal. A stop
// signal that the caller ignored (nohup) stays ignored. No system call is
// restarted after one: a wait for input or output ends and sees it.
//
// SIGPIPE and SIGXFSZ are ignored meanwhile, so that a write to a closed
// pipe or beyond the file-size limit fails and is reported as any other.

#include "platform/byte_file.h"

#include <signal.h>
#include <termios.h>

void watchStopSignalsInDialog();
// The output file that a signal in the dialog removes, when the path still
// names that file; nullptr for none.
void setUnfinishedOutput(const char* path, const FileIdentity& identity);
void watchStopSignalsInConversion();
// The stop signal received during the conversion, or 0.
int stopSignalReceived();
// True once a stop signal came and a waiting read has waited on for the
// rest of the record in progress as long as it may.
bool stopSignalGraceOver();
// A terminal mode that a signal ending the program at once puts back first;
// nullptr when the terminal is as it was.
void restoreTerminalOnStopSignal(int fd, const termios* saved);

// Holds the stop signals back while it stands (a step that must not be cut
// in two, such as making a file and naming it the unfinished output); one
// that came meanwhile acts when it goes.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Puts back the dispositions found before watchStopSignalsInDialog.
void restoreStopSignals();

// SIGPIPE and SIGXFSZ ignored for good (a program that never converts).
void ignoreWriteSignals();
