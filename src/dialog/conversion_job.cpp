#include "dialog/conversion_job.h"

#include "dialog/run_job.h"

#include <cerrno>
#include <cstring>

int closeJob(ConversionJob& job, Console& console, int status)
{
    closeFile(job.avi);
    closeFile(job.wav);
    if (!closeOutputFile(job.output, console)) return 1;
    return status;
}

void stopOnReadFailure(const ReadFailure& failure, Console& console, bool errorStops)
{
    if (failure.error == EINTR) endProgram(128 + stopSignalReceived());
    std::string line = "cannot read " + failure.path + ": " + std::strerror(failure.error);
    if (errorStops) errorStop(console, line);
    failWith(console, line);
}
