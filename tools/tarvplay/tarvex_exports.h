#pragma once
// What tarvplay tells and writes without a window: the header and playback
// values, one PNG per frame, the sound as a WAV.

#include "format/screen_aspect.h"
#include "platform/console.h"
#include "tarvplay/tarvex_file.h"

#include <string>

namespace tarvplay {

void printInfo(const TarvexFile& tarvex, Console& out);

// DIR/frame_000001.png and on, numbered from 1 with as many digits as the
// last number needs (at least six), so that the names sort.
std::string frameFileName(const std::string& folder, std::int64_t number, std::int64_t last);

// Frames first to last, numbered from 1; a last of 0 or past the file's
// end is its last frame.
struct FrameRange {
    std::int64_t first = 1;
    std::int64_t last = 0;
};

// The PNGs show the pictures at the shape of the screen they are made for,
// each named by its frame's number. A range that starts past the file's
// frames ends the run (status 1). Each line of the file stands lineRepeat times.
void exportFrames(TarvexFile& tarvex, const std::string& folder, FrameRange range, Aspect aspect, int lineRepeat,
                  Console& errors);

// An unsigned 8-bit PCM WAV at the sample rate the period gives; a write
// that fails throws WriteFailure (output/output_file.h).
void exportWav(TarvexFile& tarvex, const std::string& wavPath, Console& errors);

// "cannot write output file PATH: reason": the line of an export that fails.
std::string cannotWriteLine(const std::string& path, const std::string& reason);

}  // namespace tarvplay
