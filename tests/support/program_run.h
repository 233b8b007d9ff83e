#pragma once
// Running the real programs: answers piped on standard input, everything
// they print captured.

#include "riff/riff_writer.h"
#include "support/scratch_folder.h"

#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
    int status;          // exit status, or 128 + signal
    std::string output;  // standard output and standard error together
};

// Runs program with the given arguments (each passed as one word) and the
// text on standard input. A run that takes longer than the limit is killed
// (status 128 + 9).
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, int secondsLimit = 30);

// The same, but as an ordinary user when the tests run as root (who may
// write any file): the program then runs as nobody.
ProgramResult runProgramAsUser(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& input);

// The full path of a program on PATH, or "".
std::string findProgram(const std::string& name);

Bytes readFileBytes(const std::string& path);
bool fileExists(const std::string& path);

// "" when equal, otherwise where the first difference is and its bytes.
std::string firstDifference(const Bytes& expected, const Bytes& actual);

}  // namespace testsupport
