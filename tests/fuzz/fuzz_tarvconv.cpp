// Any bytes as a whole tarvconv run: the first bytes choose the WAV's rate
// and channels, the dithering answer, a WAV question asked again and a
// size beyond which the output's writes fail (fuzz_support.h); the rest is
// the movie, its header walked and every chunk converted. The run must end
// with status 0 or 1 and leave an output of the header and whole frame
// records only, or none.

#include "rev103/tarvconv_run.h"
#include "fuzz_support.h"

using namespace testsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzWholeRun(data, size, true, runTarvconv);
    return 0;
}
