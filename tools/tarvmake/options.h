#pragma once
// tarvmake's command line: the options, their checks and the derived sound
// values, apart from any file or process, so that tests take them directly.

#include "encoder/row_coder.h"
#include "format/screen_aspect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvmake {

enum class Fit { letterbox, crop };
enum class Scaler { bicubic, bilinear, nearest, lanczos };  // ffmpeg's ways of scaling a picture
enum class Revision { rev103, rev101 };

// The steady term's weight with --diffuse when --steady is not given.
inline constexpr double diffusedSteadyWeight = 0.3;

struct Options {
    int fps = 25;
    int height = 200;      // the file's lines once settled; before, the lines on the screen
    bool doubled = false;  // every line shown twice: half the lines in the file
    std::optional<int> maxRateKb;  // KB a second (1 KB = 1024 bytes) the film may take to read
    Fit fit = Fit::letterbox;
    Aspect aspect = defaultAspect;  // PAL, at 25 fps by default; tarvplay shows files so too
    std::optional<double> sourceAspect;  // the input's pixels, width over height, instead of what it says
    Scaler scaler = Scaler::bicubic;
    std::optional<bool> deinterlace;     // unset: when ffprobe says the pictures are interlaced
    int rate = 0;  // 0 until settled: the highest multiple of 2 x fps not above 11025
    int channels = 1;
    bool dither = false;  // greedy only
    std::optional<double> start;     // seconds
    std::optional<double> duration;  // seconds, above 0
    Revision revision = Revision::rev103;
    CoderKind coder = CoderKind::optimal;  // greedy with --rev101
    double steady = 0.1;   // the steady term's weight, pixel and optimal only
    double diffuse = 0;    // the row error diffusion's share, pixel and optimal only
    int threads = 0;  // 0: one per core
    double gainDb = 0;
    bool normalize = true;
    bool stats = false;
    bool quiet = false;
    bool verbose = false;
    bool force = false;
    std::string keepInputs;  // a folder, or empty
    std::string picture;     // an image shown for the whole sound, or empty
    std::string subtitles;   // a subtitle file burnt into the pictures (INPUT: its own first subtitle stream), or empty
    std::string ffmpeg, ffprobe;  // the programs named, or empty
    std::string input;
    std::string output;
};

// What the command line asks for: a run, a text to print (help, version) or
// a refusal with its line (status 2).
struct ShowText {
    std::string text;
};
struct UsageError {
    std::string message;
};
using CommandLine = std::variant<Options, ShowText, UsageError>;

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// ffmpeg's time forms in seconds: S[.frac], S[.frac]s, Nms, Nus, [HH:]MM:SS[.frac].
std::optional<double> parseTime(const std::string& text);

// The sound values the converter derives from the WAV header.
std::int16_t samplesPerFrame(const Options& options);
std::int16_t paulaPeriod(const Options& options);

// The bytes a second a settled film takes to read: its records at its frame rate.
std::int64_t dataRate(const Options& options);

// What --max-rate chose, for the user: "20 fps, every line shown twice: 479 KB/s".
std::string maxRateChoice(const Options& options);

// Warnings about a rate whose sound does not keep in step with the pictures.
std::vector<std::string> rateWarnings(const Options& options);

// More frames than any movie has (2^53, which a double holds exactly).
inline constexpr std::int64_t mostFrames = std::int64_t{1} << 53;

// The frames of a length in seconds at the frame rate, a part frame counted
// whole; a length of more than mostFrames frames (or infinite) gives mostFrames.
std::int64_t framesFor(double seconds, int fps);

}  // namespace tarvmake
