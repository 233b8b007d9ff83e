#pragma once
// The command line of tarvplay: one mode, one Tarvex file, and the screen
// the pictures are shown for.

#include "format/screen_aspect.h"

#include <string>

namespace tarvplay {

enum class Mode { play, info, frames, wav, compare, help, version };

struct Options {
    Mode mode;
    std::string target;  // the folder, WAV or movie of --frames, --wav, --compare
    std::string file;
    Aspect aspect = defaultAspect;  // of the window and the PNGs
};

// False with the reason for a usage error (exit status 2).
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);

extern const char* const usageText;

}  // namespace tarvplay
