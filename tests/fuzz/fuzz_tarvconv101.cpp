// Any bytes as the movie of a whole tarvconv101 run, as for tarvconv: the
// run ends with status 0 or 1 and leaves the header and whole records only.

#include "fuzz_support.h"
#include "rev101/tarvconv101_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzFolder folder = makeFuzzFolder();
    writeFuzzFile(folder.movie, data, size);
    std::string answers = "y\n" + folder.sound + "\n" + folder.output + "\n";
    Console console = fuzzConsole(answers);
    KeyPoll noKeys{nullptr, nullptr};
    int status = runTarvconv101(folder.movie, console, &noKeys);
    closeFuzzConsole(console);
    checkRunEnd(status, folder.output);
    return 0;
}
