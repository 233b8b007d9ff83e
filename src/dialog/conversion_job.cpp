#include "dialog/conversion_job.h"

#include "dialog/run_job.h"

#include <cerrno>
#include <cstring>

static std::string writeFailureLine(const WriteFailure& failure)
{
    return "cannot write output file " + failure.path + ": " + writeFailureReason(failure);
}

int closeJob(ConversionJob& job, Console& console, int status)
{
    closeFile(job.avi);
    closeFile(job.wav);
    if (std::optional<WriteFailure> failure = closeOutputFile(job.output)) {
        printLine(console, writeFailureLine(*failure));
        return 1;
    }
    return status;
}

void stopOnReadFailure(const ReadFailure& failure, DialogConsole& console)
{
    if (failure.error == EINTR) endProgram(128 + stopSignalReceived());
    std::string line = "cannot read " + failure.path + ": " + std::strerror(failure.error);
    if (console.rules.errorStops) errorStop(console, line);
    failWith(console, line);
}

void stopOnWriteFailure(const WriteFailure& failure, DialogConsole& console)
{
    if (stoppedBySignal(failure)) endProgram(128 + stopSignalReceived());
    std::string line = writeFailureLine(failure);
    if (!console.rules.errorStops) failWith(console, line);
    bool diskFull = failure.error == ENOSPC || failure.error == EDQUOT;
    errorStop(console, diskFull ? "Disk full" : line);
}
