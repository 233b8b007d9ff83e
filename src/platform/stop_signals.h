#pragma once
// SIGINT, SIGTERM and SIGHUP. During the dialog they end the program at
// once, taking away an output file that has no header yet. During the
// conversion they are noted, and the frame loop ends between two records
// as it does for the quit key; the status is then 128 + the signal.

#include <termios.h>

void watchStopSignalsInDialog();
// The output file that a signal in the dialog removes; nullptr for none.
void setUnfinishedOutput(const char* path);
void watchStopSignalsInConversion();
// The stop signal received during the conversion, or 0.
int stopSignalReceived();
// A terminal mode that a signal ending the program at once puts back first;
// nullptr when the terminal is as it was.
void restoreTerminalOnStopSignal(int fd, const termios* saved);

// Puts back the dispositions found before watchStopSignalsInDialog.
void restoreStopSignals();
