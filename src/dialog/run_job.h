#pragma once
// What every run of either converter does around its own steps: stop
// signals watched from the first question on, the end caught wherever it
// comes from, every file closed, the status returned.

#include "avi/chunk_walk.h"
#include "dialog/conversion_job.h"
#include "platform/program_end.h"
#include "platform/stop_signals.h"

#include <string>

template <class Convert>
int runJob(const std::string& aviPath, Console& console, Convert&& convert)
{
    ConversionJob job{};
    job.aviPath = aviPath;
    int status = 0;
    watchStopSignalsInDialog();
    try {
        convert(job);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    status = closeJob(job, console, status);
    restoreStopSignals();
    return status;
}

// Runs the frame loop, gives back what it holds (a window, the terminal's
// mode) at every end, an error's too, and then ends as a stop signal asks:
// status 128 + the signal, as shells expect.
template <class FrameLoop, class GiveBack>
void runFrames(FrameLoop&& frameLoop, GiveBack&& giveBack)
{
    LoopEnd end;
    try {
        end = frameLoop();
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
    if (end == LoopEnd::stopSignal) endProgram(128 + stopSignalReceived());
}
