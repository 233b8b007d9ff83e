#pragma once
// Which ffmpeg and ffprobe tarvmake starts, as absolute paths: those named
// (--ffmpeg and --ffprobe, else TARVMAKE_FFMPEG and TARVMAKE_FFPROBE; an
// ffprobe beside a named ffmpeg goes with it), else the first found in the
// folders of PATH that are absolute. An empty or relative PATH entry names
// the current folder, whose programs nobody chose: it is passed over.

#include "tarvmake/options.h"

#include <string>

namespace tarvmake {

struct FfmpegPrograms {
    std::string ffmpeg, ffprobe;
};

// Throws Failure with one line when one is not found.
FfmpegPrograms findFfmpegPrograms(const Options& options);

}  // namespace tarvmake
