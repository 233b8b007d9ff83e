#pragma once
// What the fuzz harnesses share: a scratch folder with a fixed WAV, a
// console over memory, and the checks every run must pass.

#include "platform/console.h"
#include "platform/key_poll.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A folder of this process's own below $TMPDIR (or /tmp), holding an
// 8000 Hz mono WAV; removed with its files when the process ends.
struct FuzzFolder {
    FuzzFolder();
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    ~FuzzFolder();
    void remove() const;
    std::string folder, movie, sound, output;
};

void writeFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Answers from memory, everything printed dropped.
Console fuzzConsole(std::string& answers);
void closeFuzzConsole(Console& console);

// Writes the bytes as the movie of a whole run, answers the dialog (the
// answers after the output path given), runs it and checks its end.
using WholeRun = int (*)(const std::string& moviePath, Console& console, const KeyPoll* keys);
void fuzzWholeRun(const std::uint8_t* data, std::size_t size, const char* lastAnswers, WholeRun run);

// Aborts unless the status is 0 or 1 and the output, if any, is a header
// followed by whole frame records; then removes the output.
void checkRunEnd(int status, const std::string& output);
