#include "support/program_run.h"

#include "support/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, int secondsLimit)
{
    ScratchFolder files;
    ChildFiles standard;
    standard.input = files.path("input");
    standard.output = files.path("output");
    writeFileBytes(standard.input, Bytes(input.begin(), input.end()));
    int status = startProgram(program, arguments, standard).waitForExit(secondsLimit);
    Bytes printed = readFileBytes(standard.output);
    return ProgramResult{status, std::string(printed.begin(), printed.end())};
}

ProgramResult runProgramAsUser(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& input)
{
    if (geteuid() != 0) return runProgram(program, arguments, input);
    std::vector<std::string> asNobody{"--reuid=65534", "--regid=65534", "--clear-groups", program};
    asNobody.insert(asNobody.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/setpriv", asNobody, input);
}

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

Bytes readFileBytes(const std::string& path)
{
    Bytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    std::uint8_t block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    return bytes;
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string firstDifference(const Bytes& expected, const Bytes& actual)
{
    std::size_t n = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] != actual[i]) {
            char text[120];
            std::snprintf(text, sizeof text, "first difference at offset %zu: expected 0x%02X, got 0x%02X", i,
                          expected[i], actual[i]);
            return text;
        }
    }
    if (expected.size() != actual.size())
        return "sizes differ: expected " + std::to_string(expected.size()) + " bytes, got " +
               std::to_string(actual.size());
    return "";
}

}  // namespace testsupport
