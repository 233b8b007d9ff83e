#include "tarvmake/ffmpeg_commands.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tarvmake {

std::string secondsText(double seconds)
{
    char text[DBL_MAX_10_EXP + 16];  // every digit of the largest time, which ffmpeg then refuses by name
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

std::vector<std::string> probeCommand(const MovieInput& input)
{
    std::vector<std::string> command{"ffprobe", "-v", "error", "-hide_banner"};
    if (input.imageSequence) command.insert(command.end(), {"-f", "image2"});
    command.insert(command.end(), {"-show_entries",
                                   "stream=codec_type,codec_name,width,height,sample_aspect_ratio,field_order,avg_frame_rate:"
                                   "stream_disposition=attached_pic:"
                                   "stream_side_data=rotation:"
                                   "format=duration,start_time",
                                   "-of", "compact", input.media});
    return command;
}

namespace {

std::optional<double> fieldValue(const std::string& line, const std::string& key)
{
    std::size_t at = line.find("|" + key + "=");
    if (at == std::string::npos) return std::nullopt;
    const char* start = line.c_str() + at + key.size() + 2;
    char* end;
    double value = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return value;
}

// A field's text, up to the next field; empty when the line has none.
std::string textField(const std::string& line, const std::string& key)
{
    std::size_t at = line.find("|" + key + "=");
    if (at == std::string::npos) return "";
    at += key.size() + 2;
    return line.substr(at, line.find('|', at) - at);
}

// "4:3", or "0:1" where it is unknown, which counts as square.
double sampleAspect(const std::string& line)
{
    std::size_t at = line.find("|sample_aspect_ratio=");
    if (at == std::string::npos) return 1;
    int num = 0, den = 0;
    if (std::sscanf(line.c_str() + at + 21, "%d:%d", &num, &den) != 2 || num <= 0 || den <= 0) return 1;
    return static_cast<double>(num) / den;
}

// "30000/1001"; none for "0/0", which ffprobe gives where it does not know.
std::optional<double> frameRate(const std::string& line)
{
    std::size_t at = line.find("|avg_frame_rate=");
    if (at == std::string::npos) return std::nullopt;
    long long num = 0, den = 0;
    if (std::sscanf(line.c_str() + at + 16, "%lld/%lld", &num, &den) != 2 || num <= 0 || den <= 0) return std::nullopt;
    return static_cast<double>(num) / static_cast<double>(den);
}

}  // namespace

ProbedMovie parseProbe(const std::string& text, std::optional<double> pixelAspect)
{
    ProbedMovie movie;
    std::istringstream lines(text);
    std::string line;
    bool inFirstVideo = false;  // the stream whose shape counts: the first moving one, or the first cover
    while (std::getline(lines, line)) {
        if (line.rfind("stream|", 0) == 0) {
            inFirstVideo = false;
            bool cover = line.find("|disposition:attached_pic=1") != std::string::npos;
            if (line.find("|codec_type=audio") != std::string::npos) movie.hasSound = true;
            if (line.find("|codec_type=video") != std::string::npos && !movie.hasVideo && !(cover && movie.hasCover)) {
                (cover ? movie.hasCover : movie.hasVideo) = inFirstVideo = true;
                double width = fieldValue(line, "width").value_or(0), height = fieldValue(line, "height").value_or(0);
                // Viewers show a GIF's pixels square, whatever its header says.
                double pixel = pixelAspect.value_or(line.find("|codec_name=gif|") != std::string::npos ? 1 : sampleAspect(line));
                double shown = width * pixel / height;  // none (4:3) for sizes that are no sizes
                movie.displayAspect = width > 0 && height > 0 && std::isfinite(shown) && shown > 0 ? shown : 4.0 / 3;
                std::string order = textField(line, "field_order");
                movie.interlaced = order == "tt" || order == "bb" || order == "tb" || order == "bt";
                movie.frameRate = frameRate(line);
            }
        } else if (line.rfind("format|", 0) == 0) {
            inFirstVideo = false;
            std::optional<double> duration = fieldValue(line, "duration");
            if (duration && std::isfinite(*duration) && *duration > 0) movie.duration = duration;
            std::optional<double> start = fieldValue(line, "start_time");
            movie.startTime = start && std::isfinite(*start) ? *start : 0;
        }
        // ffmpeg turns a picture stored a quarter turn round upright.
        std::optional<double> rotation = fieldValue(line, "rotation");
        if (inFirstVideo && rotation && std::lround(std::fabs(*rotation)) % 180 == 90)
            movie.displayAspect = 1 / movie.displayAspect;
    }
    return movie;
}

double firstInstant(const Options& options, const ProbedMovie& movie)
{
    return movie.startTime + options.start.value_or(0);
}

namespace {

// The input's timestamps as they stand (ffmpeg would otherwise shift them
// by a start that it finds per run, from the streams each run reads). A
// start seeks to the key frame before it; the filters cut from there.
std::vector<std::string> ffmpegCommand(const Options& options)
{
    return {"ffmpeg", "-nostdin", "-hide_banner", "-v", options.verbose ? "warning" : "error"};
}

std::vector<std::string> readInput(const Options& options, const MovieInput& input, double first)
{
    std::vector<std::string> command = ffmpegCommand(options);
    command.push_back("-copyts");
    if (options.start)
        command.insert(command.end(), {"-seek_timestamp", "1", "-noaccurate_seek", "-ss", secondsText(first)});
    if (input.imageSequence) command.insert(command.end(), {"-f", "image2", "-framerate", std::to_string(options.fps)});
    command.insert(command.end(), {"-i", input.media});
    return command;
}

// Timestamps counted from the first instant.
std::string fromFirst(double first) { return "PTS-" + secondsText(first) + "/TB"; }

// The channels are mixed down (or up) here, before any gain, with the
// mixing weights scaled so that no mix exceeds full scale, whatever sample
// format this filter puts out: left to itself, ffmpeg scales them only when
// it mixes into integers, so that the floats of the loudest sample's run
// would be louder than the samples written.
std::string soundFilters(const Options& options, double first, double gainDb)
{
    std::string filters = "asetpts=" + fromFirst(first) + ",aresample=" + std::to_string(options.rate) +
                          ":async=1:first_pts=0:out_chlayout=" + (options.channels == 2 ? "stereo" : "mono") +
                          ":rematrix_maxval=1";
    if (gainDb != 0) filters += ",volume=" + secondsText(gainDb) + "dB";
    return filters;
}

void append(std::vector<std::string>& command, std::initializer_list<std::string> more)
{
    command.insert(command.end(), more);
}

// ffmpeg's own way of scaling, bicubic, is left as it stands.
std::string scaleTo(const Placement& p, Scaler scaler, std::optional<int> threads = std::nullopt)
{
    std::string filter = "scale=" + std::to_string(p.scaledWidth) + ":" + std::to_string(p.scaledHeight);
    if (threads) filter += ":threads=" + std::to_string(*threads);
    switch (scaler) {
    case Scaler::bilinear: return filter + ":flags=bilinear";
    case Scaler::nearest: return filter + ":flags=neighbor";
    case Scaler::lanczos: return filter + ":flags=lanczos";
    case Scaler::bicubic: break;
    }
    return filter;
}

void appendRgbOutput(std::vector<std::string>& command) { append(command, {"-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"}); }

}  // namespace

std::string filterValue(const std::string& text)
{
    std::string option, graph;
    for (char c : text) {
        if (c == '\\' || c == '\'' || c == ':') option += '\\';
        option += c;
    }
    for (char c : option) {
        if (c == '\\' || c == '\'' || c == '[' || c == ']' || c == ',' || c == ';') graph += '\\';
        graph += c;
    }
    return graph;
}

int scaleThreadsFor(int processors) { return std::clamp(processors, 1, 4); }

namespace {

// Scaling a large picture is the costliest of ffmpeg's filters, so it runs
// where there are fewer pictures: before the frame rate's filter where
// that repeats pictures (a video slower than the film, or as fast), after
// it where it drops some. Either order gives the same frames.
bool scalesBeforeRate(const Options& options, const PictureFilters& filters)
{
    if (!filters.frameRate) return false;
    double pictures = *filters.frameRate * (filters.deinterlace ? 2 : 1);  // a picture of each field
    return pictures <= options.fps;
}

}  // namespace

std::vector<std::string> pictureCommand(const Options& options, const MovieInput& input, double first,
                                        const Placement& p, std::optional<std::int64_t> frames,
                                        const PictureFilters& pictureFilters)
{
    std::vector<std::string> command = readInput(options, input, first);
    // The first video stream that is not a cover; a picture of each field, which the frame rate then picks from.
    std::string rate = "fps=" + std::to_string(options.fps) + ":start_time=0";
    std::string scale = scaleTo(p, options.scaler, pictureFilters.scaleThreads);
    bool scaleFirst = scalesBeforeRate(options, pictureFilters);
    std::string filters = "setpts=" + fromFirst(first) + (pictureFilters.deinterlace ? ",bwdif=mode=send_field:deint=all" : "") +
                          "," + (scaleFirst ? scale + "," + rate : rate + "," + scale);
    // Drawn at the size they are shown, on the subtitles' own clock.
    if (const std::optional<BurntSubtitles>& subtitles = pictureFilters.subtitles)
        filters += ",setpts=PTS+" + secondsText(subtitles->firstAt) + "/TB,subtitles=filename=" +
                   filterValue(subtitles->media) + ",setpts=PTS-" + secondsText(subtitles->firstAt) + "/TB";
    append(command, {"-map", "0:V:0", "-vf", filters});
    if (frames) append(command, {"-frames:v", std::to_string(*frames)});
    appendRgbOutput(command);
    return command;
}

std::vector<std::string> stillCommand(const Options& options, const MovieInput& still, const Placement& p,
                                      std::int64_t frames)
{
    std::vector<std::string> command = ffmpegCommand(options);
    append(command, {"-i", still.media, "-map", "0:v:0", "-vf", scaleTo(p, options.scaler) + ",loop=loop=-1:size=1", "-frames:v",
                     std::to_string(frames)});
    appendRgbOutput(command);
    return command;
}

std::vector<std::string> blackCommand(const Options& options, const Placement& p, std::int64_t frames)
{
    std::vector<std::string> command = ffmpegCommand(options);
    append(command, {"-f", "lavfi", "-i",
                     "color=black:s=" + std::to_string(p.scaledWidth) + "x" + std::to_string(p.scaledHeight) +
                         ":r=" + std::to_string(options.fps),
                     "-frames:v", std::to_string(frames)});
    appendRgbOutput(command);
    return command;
}

std::vector<std::string> soundCommand(const Options& options, const MovieInput& input, double first, double gainDb)
{
    std::vector<std::string> command = readInput(options, input, first);
    append(command, {"-map", "0:a:0", "-af", soundFilters(options, first, gainDb), "-ac", std::to_string(options.channels),
                     "-f", "u8", "pipe:1"});
    return command;
}

std::vector<std::string> peakCommand(const Options& options, const MovieInput& input, double first)
{
    std::vector<std::string> command = readInput(options, input, first);
    append(command, {"-map", "0:a:0", "-af", soundFilters(options, first, 0), "-ac", std::to_string(options.channels)});
    // A longer time than ffmpeg holds (in microseconds, 64 bits) is past the end of any movie: to the end.
    if (options.duration && *options.duration < 9e12) append(command, {"-t", secondsText(*options.duration)});
    append(command, {"-f", "f32le", "pipe:1"});
    return command;
}

}  // namespace tarvmake
