#pragma once
// What tarvmake checks of its files before ffmpeg runs, each failure one
// line (Failure) naming the file and the cause.

#include "tarvmake/ffmpeg_commands.h"
#include "tarvmake/options.h"

#include <string>

namespace tarvmake {

// A movie file, an image sequence pattern or a URL; never a FIFO or a
// device, which ffprobe and the two ffmpeg runs could not each read whole.
MovieInput checkInput(const std::string& name);

// The path the output is written to: OUTPUT, or the file a link OUTPUT
// names. An existing OUTPUT must be a Tarvex file (or empty) unless --force,
// and one this user may replace.
std::string checkOutput(const Options& options);

// --keep-inputs: the folder, made when it is missing, and its two files,
// which must not exist unless --force. A folder made here goes again
// unless the run kept its inputs.
class KeptInputsFolder {
public:
    explicit KeptInputsFolder(const Options& options);
    ~KeptInputsFolder();
    KeptInputsFolder(const KeptInputsFolder&) = delete;
    KeptInputsFolder& operator=(const KeptInputsFolder&) = delete;
    void keep() { made_.clear(); }

private:
    std::string made_;  // the folder when this run made it
};

}  // namespace tarvmake
