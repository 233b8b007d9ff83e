#pragma once
// What tarvmake asks of ffprobe and ffmpeg, as argument arrays: the probe
// of the input's streams, the pictures as raw 8-bit RGB of the scaled size,
// the sound as unsigned 8-bit samples (or as floats, for its loudest
// sample). Both runs keep the input's own timestamps and count from the
// same instant, the movie's start (the earliest of its streams) plus
// --start: the pictures from there (the first frame repeated back to it),
// the sound too (silence in front, or cut), whatever time each stream
// starts at.

#include "tarvmake/geometry.h"
#include "tarvmake/options.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvmake {

struct MovieInput {
    std::string media;   // the name ffmpeg opens: file:PATH for a file
    bool imageSequence;  // a pattern such as img%03d.png: one picture a frame
};

struct ProbedMovie {
    bool hasVideo = false;            // a moving picture, not only a cover
    bool hasCover = false;            // a still picture attached, as an audio file's cover
    bool hasSound = false;
    bool interlaced = false;          // the video's field order is one of top or bottom first
    std::optional<double> frameRate;  // the video's pictures a second, on average, where it says
    double displayAspect = 0;         // width over height as shown, rotation applied: the video's, else the cover's
    std::optional<double> duration;   // seconds
    double startTime = 0;             // of the earliest stream, seconds
};

// The instant that becomes the first frame's: the movie's start plus --start.
double firstInstant(const Options& options, const ProbedMovie& movie);

std::vector<std::string> probeCommand(const MovieInput& input);
// From ffprobe's compact output of probeCommand; pixelAspect (width over
// height), when given, stands for the one the input says.
ProbedMovie parseProbe(const std::string& text, std::optional<double> pixelAspect = std::nullopt);

// Text subtitles burnt into the scaled pictures: the file as ffmpeg opens
// it, and the instant of the movie's first frame on the subtitles' clock.
struct BurntSubtitles {
    std::string media;
    double firstAt;
};

// How ffmpeg's filters make the movie's pictures.
struct PictureFilters {
    bool deinterlace;                         // the video's fields made whole pictures before they are scaled
    std::optional<double> frameRate;          // the video's own, as probed
    int scaleThreads;                         // ffmpeg's threads for the scaling
    std::optional<BurntSubtitles> subtitles;
};

// At most this many threads scale: ffmpeg would cut each picture into one
// slice a processor and wake a thread for every slice of every picture,
// which costs more than the slices save past a few (on a virtual machine
// above all, where a wake-up is slow). The slices give the same pixels.
int scaleThreadsFor(int processors);

std::vector<std::string> pictureCommand(const Options& options, const MovieInput& input, double first,
                                        const Placement& placement, std::optional<std::int64_t> frames,
                                        const PictureFilters& filters);

// text as one value of a filter's option, in a filter graph: escaped for
// the option, and that again for the graph.
std::string filterValue(const std::string& text);
// One picture, the first of still's (its own first video stream, a cover
// too), scaled and repeated for the frames; or black ones.
std::vector<std::string> stillCommand(const Options& options, const MovieInput& still, const Placement& placement,
                                      std::int64_t frames);
std::vector<std::string> blackCommand(const Options& options, const Placement& placement, std::int64_t frames);
std::vector<std::string> soundCommand(const Options& options, const MovieInput& input, double first, double gainDb);
// The sound as 32-bit floats, for --normalize.
std::vector<std::string> peakCommand(const Options& options, const MovieInput& input, double first);

// A time in seconds as ffmpeg reads it.
std::string secondsText(double seconds);

}  // namespace tarvmake
