#pragma once
// Revision 1.03 from its banner to its end, in-process: returns the exit status.

#include "dialog/dialog.h"
#include "platform/console.h"
#include "platform/key_poll.h"

#include <string>

// keys: the frame loop's key source; nullptr reads the keys typed into the
// preview window, or without one single keys from the console's terminal.
int runTarvconv(const std::string& aviPath, const Console& host, const KeyPoll* keys);
