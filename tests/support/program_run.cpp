#include "support/program_run.h"

#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static std::string scratchFile(const char* stem)
{
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + stem + "XXXXXX";
    int fd = mkstemp(path.data());
    close(fd);
    return path;
}

static int waitWithLimit(pid_t child, int secondsLimit)
{
    int status = 0;
    for (int waited = 0; waited < secondsLimit * 1000; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        usleep(1000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return status;
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, int secondsLimit)
{
    std::string inputPath = scratchFile("tarv-in-"), outputPath = scratchFile("tarv-out-");
    writeFileBytes(inputPath, Bytes(input.begin(), input.end()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child;
    int status = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        status = waitWithLimit(child, secondsLimit);
    posix_spawn_file_actions_destroy(&actions);

    Bytes printed = readFileBytes(outputPath);
    std::remove(inputPath.c_str());
    std::remove(outputPath.c_str());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ProgramResult{code, std::string(printed.begin(), printed.end())};
}

ProgramResult runProgramAsUser(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& input)
{
    if (geteuid() != 0) return runProgram(program, arguments, input);
    std::vector<std::string> asNobody{"--reuid=65534", "--regid=65534", "--clear-groups", program};
    asNobody.insert(asNobody.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/setpriv", asNobody, input);
}

std::string makeScratchFolder()
{
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/tarv-test-XXXXXX";
    return mkdtemp(path.data()) ? path : std::string();
}

void removeScratchFolder(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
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
