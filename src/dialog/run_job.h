#pragma once
// What every run of either converter does around its own steps: stop
// signals watched from the first question on, the end caught wherever it
// comes from, every file closed, the status returned.

#include "avi/chunk_walk.h"
#include "dialog/conversion_job.h"
#include "dialog/dialog_console.h"
#include "platform/program_end.h"
#include "platform/stop_signals.h"

#include <string>

// A read that failed ends the run with "cannot read PATH: reason" (an
// error stop with errorStops); one that a stop signal ended, with 128 + the
// signal. Either way the record in progress is never written.
[[noreturn]] void stopOnReadFailure(const ReadFailure& failure, DialogConsole& console);

// A write that failed ends the run with "cannot write output file PATH:
// reason", as an error stop
// with errorStops, where a disk that cannot take the bytes is "Disk full";
// one that a stop signal ended, with 128 + the signal.
[[noreturn]] void stopOnWriteFailure(const WriteFailure& failure, DialogConsole& console);

template <class Convert>
int runJob(const std::string& aviPath, DialogConsole& console, Convert&& convert)
{
    ConversionJob job{};
    job.aviPath = aviPath;
    int status = 0;
    watchStopSignalsInDialog();
    try {
        try {
            convert(job);
        } catch (const ReadFailure& failure) {
            stopOnReadFailure(failure, console);
        } catch (const WriteFailure& failure) {
            stopOnWriteFailure(failure, console);
        }
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    status = closeJob(job, console, status);
    restoreStopSignals();
    return status;
}

// Runs the frame loop and ends as a stop signal asks: status 128 + the
// signal, as shells expect. What the loop holds (a window, the terminal's
// mode) is given back by its owners at every end.
template <class FrameLoop>
void runFrames(FrameLoop&& frameLoop)
{
    if (frameLoop() == LoopEnd::stopSignal) endProgram(128 + stopSignalReceived());
}
