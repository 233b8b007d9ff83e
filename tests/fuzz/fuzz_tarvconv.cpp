// Any bytes as the movie of a whole tarvconv run: the dialog answered, the
// header walked, every chunk converted. The run must end with status 0 or 1
// and leave an output of the header and whole frame records only.

#include "driver/tarvconv_run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzFolder folder = makeFuzzFolder();
    writeFuzzFile(folder.movie, data, size);
    std::string answers = "y\n" + folder.sound + "\n" + folder.output + "\ny\n";
    Console console = fuzzConsole(answers);
    KeyPoll noKeys{nullptr, nullptr};
    int status = runTarvconv(folder.movie, console, &noKeys);
    closeFuzzConsole(console);
    checkRunEnd(status, folder.output);
    return 0;
}
