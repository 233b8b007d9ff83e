#pragma once
// What the fuzz harnesses share: a scratch folder, a console over memory,
// the settings of a whole run taken from the input, and the checks every
// run must pass.

#include "platform/console.h"
#include "platform/key_poll.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// A folder of this process's own below $TMPDIR (or /tmp), holding the
// files of a run; removed with its files when the process ends.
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

// A whole run from one input: its first runSettingsBytes bytes choose the
// run, the rest is the movie.
//
//   bytes 0-1  the WAV's sample rate (16-bit little-endian, read as signed)
//   byte  2    the WAV's channels
//   byte  3    bit 0: dithering off (revision 1.03's "n"); bit 1: the WAV
//              question is first answered with a file that is none, and asked again
//   bytes 4-5  the largest output file (16-bit little-endian): every write
//              beyond it fails; 0 for no limit
inline constexpr std::size_t runSettingsBytes = 6;

// Writes the rest as the movie, the WAV the settings ask for, answers the
// dialog (the dithering question when asksDithering), runs it under the
// output limit and checks its end.
using WholeRun = int (*)(const std::string& moviePath, const Console& console, const KeyPoll* keys);
void fuzzWholeRun(const std::uint8_t* data, std::size_t size, bool asksDithering, WholeRun run);

// Aborts unless the status is 0 or 1 and the output, if any, is a header
// followed by whole frame records (or, where revision 1.01 stops on a
// negative period, the six header bytes before it); then removes the output.
void checkRunEnd(int status, const std::string& output, bool periodStopAllowed);

}  // namespace testsupport
