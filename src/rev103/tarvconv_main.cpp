#include "rev103/tarvconv_run.h"

int main(int argc, char** argv)
{
    openClosedStandardDescriptors();
    Console console = standardConsole(ConsoleStyle::revision103);
    return runTarvconv(joinArguments(argc, argv), console, nullptr);
}
