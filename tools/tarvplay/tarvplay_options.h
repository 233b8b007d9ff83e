#pragma once
// The command line of tarvplay: one mode and one Tarvex file.

#include <string>

namespace tarvplay {

enum class Mode { play, info, frames, wav, compare, help, version };

struct Options {
    Mode mode;
    std::string target;  // the folder, WAV or movie of --frames, --wav, --compare
    std::string file;
};

// False with the reason for a usage error (exit status 2).
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);

extern const char* const usageText;

}  // namespace tarvplay
