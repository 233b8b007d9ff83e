#pragma once
// What every run of either converter does around its own steps: stop
// signals watched from the first question on, the end caught wherever it
// comes from, every file closed, the status returned.

#include "driver/chunk_walk.h"
#include "driver/conversion_job.h"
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

// A stop signal ends the run as shells expect: status 128 + the signal.
inline void endOnStopSignal(LoopEnd end)
{
    if (end == LoopEnd::stopSignal) endProgram(128 + stopSignalReceived());
}
