#include "dialog/conversion_job.h"

int closeJob(ConversionJob& job, Console& console, int status)
{
    closeFile(job.avi);
    closeFile(job.wav);
    if (!closeOutputFile(job.output, console)) return 1;
    return status;
}
