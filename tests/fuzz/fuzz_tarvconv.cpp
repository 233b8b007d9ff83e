// Any bytes as the movie of a whole tarvconv run: the dialog answered, the
// header walked, every chunk converted. The run must end with status 0 or 1
// and leave an output of the header and whole frame records only.

#include "rev103/tarvconv_run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzWholeRun(data, size, "y\n", runTarvconv);
    return 0;
}
