#include "rev101/tarvconv101_run.h"

int main(int argc, char** argv)
{
    openClosedStandardDescriptors();
    Console console = standardConsole(ConsoleStyle::revision101);
    return runTarvconv101(commandTail(argc, argv), console, nullptr);
}
