#pragma once
// What tarvmake asks of ffprobe and ffmpeg, as argument arrays: the probe
// of the input's streams, the pictures as raw 8-bit RGB of the scaled size,
// the sound as unsigned 8-bit samples (or as floats, for its loudest
// sample). Both ffmpeg runs read the same input with the same start, so
// their times agree; the pictures are timed from 0 (the first frame
// repeated back to it) and the sound too (silence in front), whatever time
// each stream starts at.

#include "geometry.h"
#include "options.h"

#include <optional>
#include <string>
#include <vector>

struct MovieInput {
    std::string media;   // the name ffmpeg opens: file:PATH for a file
    bool imageSequence;  // a pattern such as img%03d.png: one picture a frame
};

struct ProbedMovie {
    bool hasVideo = false;
    bool hasSound = false;
    double displayAspect = 0;         // width over height as shown, rotation applied
    std::optional<double> duration;   // seconds
};

std::vector<std::string> probeCommand(const MovieInput& input);
// From ffprobe's compact output of probeCommand.
ProbedMovie parseProbe(const std::string& text);

std::vector<std::string> pictureCommand(const Options& options, const MovieInput& input, const Placement& placement,
                                        std::optional<std::int64_t> frames);
std::vector<std::string> soundCommand(const Options& options, const MovieInput& input, double gainDb);
// The sound as 32-bit floats, for --normalize.
std::vector<std::string> peakCommand(const Options& options, const MovieInput& input);

// A time in seconds as ffmpeg reads it.
std::string secondsText(double seconds);
