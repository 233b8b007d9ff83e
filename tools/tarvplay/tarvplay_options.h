#pragma once
// The command line of tarvplay: one mode, one Tarvex file, and the screen
// the pictures are shown for.

#include "format/screen_aspect.h"

#include <cstdint>
#include <string>

namespace tarvplay {

enum class Mode { play, info, frames, wav, compare, help, version };

struct Options {
    Mode mode;
    std::string target;  // the folder, WAV or movie of --frames, --wav, --compare
    std::string file;
    Aspect aspect = defaultAspect;  // of the window and the PNGs
    int lineRepeat = 1;             // 2 with --double: every line shown twice, as TarvPlay's DOUBLE
    std::int64_t firstFrame = 1;    // the frames --frames writes, numbered from 1
    std::int64_t lastFrame = 0;     // 0: to the file's last
};

inline constexpr int mostLineRepeat = 2;

// False with the reason for a usage error (exit status 2).
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);

extern const char* const usageText;

}  // namespace tarvplay
