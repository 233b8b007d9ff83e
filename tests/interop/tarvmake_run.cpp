#include "interop/tarvmake_run.h"

#include <gtest/gtest.h>

namespace testsupport {

ProgramResult runTarvmake(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<std::string> command = environment;
    command.push_back(TARVMAKE_PATH);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/env", command, "");
}

void makeClip(const std::vector<std::string>& arguments)
{
    ProgramResult made = runFfmpeg(arguments);
    ASSERT_EQ(made.status, 0) << made.output;
}

Bytes tarvexFrom(std::vector<std::string> options, const std::string& input, const std::string& output)
{
    options.insert(options.end(), {input, output});
    ProgramResult run = runTarvmake(options, {});
    EXPECT_EQ(run.status, 0) << run.output;
    return run.status == 0 ? readFileBytes(output) : Bytes();
}

}  // namespace testsupport
