// Any bytes as the movie of a whole tarvconv101 run, as for tarvconv: the
// run ends with status 0 or 1 and leaves the header and whole records only.

#include "fuzz_support.h"
#include "rev101/tarvconv101_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzWholeRun(data, size, "", runTarvconv101);
    return 0;
}
