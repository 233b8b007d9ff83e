#pragma once
// How a run of tarvmake ends early, thrown up to main, which prints and
// decides the status; every owner on the way closes and removes what it holds.

#include <string>

namespace tarvmake {

// One line, without the program's name: status 1.
struct Failure {
    std::string message;
};

// A stop signal: status 128 + the signal.
struct Stopped {
    int signal;
};

}  // namespace tarvmake
