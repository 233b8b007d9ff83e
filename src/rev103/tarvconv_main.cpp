#include "rev103/tarvconv_run.h"

int main(int argc, char** argv)
{
    openClosedStandardDescriptors();
    Console console = standardConsole();
    return runTarvconv(joinArguments(argc, argv), console, nullptr);
}
