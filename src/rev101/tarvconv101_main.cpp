#include "rev101/tarvconv101_run.h"

int main(int argc, char** argv)
{
    openClosedStandardDescriptors();
    Console console = standardConsole();
    return runTarvconv101(commandTail(argc, argv), console, nullptr);
}
