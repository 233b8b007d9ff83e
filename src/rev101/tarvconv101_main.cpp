#include "rev101/tarvconv101_run.h"

int main(int argc, char** argv)
{
    Console console = standardConsole(ConsoleStyle::revision101);
    return runTarvconv101(commandTail(argc, argv), console, nullptr);
}
