#pragma once
// Running the tarvmake program of the build in the tests.

#include "interop/media.h"

#include <string>
#include <vector>

namespace testsupport {

// tarvmake with the given arguments and environment variables (NAME=value) set besides.
ProgramResult runTarvmake(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);

// The Tarvex file that tarvmake makes from input with the options; empty
// (the test failed) when tarvmake fails.
Bytes tarvexFrom(std::vector<std::string> options, const std::string& input, const std::string& output);

// ffmpeg makes a clip; the test ends at once when it cannot.
void makeClip(const std::vector<std::string>& arguments);

}  // namespace testsupport
