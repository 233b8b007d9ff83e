#pragma once

// The one way a run ends from deep inside: the entry catches it, closes the
// job's files and returns the status. Nothing below the entry calls exit.
struct ProgramEnd {
    int status;
};

[[noreturn]] inline void endProgram(int status) { throw ProgramEnd{status}; }
