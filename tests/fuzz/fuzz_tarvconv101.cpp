// Any bytes as a whole tarvconv101 run, chosen as for tarvconv (there is no
// dithering question): the run ends with status 0 or 1 and leaves the
// header and whole records only, or none; the error stops of a negative
// period and of too many samples per frame are among its ends.

#include "fuzz_support.h"
#include "rev101/tarvconv101_run.h"

using namespace testsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzWholeRun(data, size, false, runTarvconv101);
    return 0;
}
