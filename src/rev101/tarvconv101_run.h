#pragma once
// Revision 1.01 from its banner to its end: returns the exit status.

#include "platform/console.h"
#include "platform/key_poll.h"

#include <string>

// The command tail as the DOS command line gives it: the arguments joined
// with single spaces, leading blanks removed, a to z in capitals.
std::string commandTail(int argc, char** argv);

// keys: the frame loop's key source; nullptr reads the keys typed into the
// frame screen's window and the terminal's.
int runTarvconv101(const std::string& aviPath, const Console& host, const KeyPoll* keys);
