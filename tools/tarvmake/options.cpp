#include "tarvmake/options.h"

#include "audio/wav_reader.h"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace tarvmake {

namespace {

const char helpText[] =
    R"(Usage: tarvmake [options] INPUT OUTPUT.trv

Converts any movie that ffmpeg reads (a file, an image sequence such as
img%03d.png, or a URL) into a Tarvex file for Amiga HAM6 playback. ffmpeg
decodes and scales the pictures and the sound; tarvmake codes every frame as
tarvconv does and writes each record as soon as it is coded.

Options (defaults in brackets):
  --fps N            frames per second, 1 to 60 [25]
  --height N         picture lines, 1 to 216 [200]
  --fit MODE         letterbox: the whole picture with black bars;
                     crop: fill the frame, cutting the edges [letterbox]
  --aspect DISPLAY   the screen the file is made for: ntsc (320 x 200 fills
                     a 4:3 screen), pal (320 x 256 fills it) or square
                     pixels [ntsc]
  --rate HZ          sample rate, 110 to 32767; Paula plays up to 28867 Hz
                     (period 124) on a stock machine [the highest multiple of
                     2 x fps not above 11025: 11000 at 25 fps]
  --mono, --stereo   one or two sound channels [--mono]
  --gain DB          raise (or lower, below 0) the sound by DB decibels [0]
  --normalize        raise the sound so that its loudest sample is full
                     scale (before --gain); reads the sound twice
  --coder NAME       the HAM6 coder: optimal, each row at its least error
                     against the source; pixel, each pixel the best of five
                     codes; greedy, as the converters code [optimal]
  --dither, --no-dither
                     greedy's checkerboard dithering of the dropped colour
                     bits [off]
  --start TIME       where to begin in INPUT: seconds or [HH:]MM:SS[.frac] [0]
  --duration TIME    how much to convert [to the end]
  --rev101           code as tarvconv101 (revision 1.01: greedy with an
                     alternating rounding, at most 4096 samples a frame)
  --threads N        coding threads, 1 to 256 [one per core]
  --stats            print the mean PSNR of the coded pictures against the
                     scaled frames (each frame's too with --verbose)
  --keep-inputs DIR  also write DIR/movie.avi and DIR/sound.wav, the inputs
                     from which the converter writes the same file as
                     --coder greedy
  --force            replace an OUTPUT that is not a Tarvex file
  --quiet            no progress line, no summary
  --verbose          show ffmpeg's warnings (and each frame's PSNR with
                     --stats)
  -h, --help         show this text
  --version          show the version

The output is written to a temporary file beside OUTPUT and renamed when it
is complete. Exit status: 0 converted, 1 a step failed, 2 bad options,
128 + n when signal n ended it.
)";

struct Range {
    int low, high;
};

std::optional<int> wholeNumber(const std::string& text, Range range)
{
    static const std::regex digits("[0-9]{1,9}");
    if (!std::regex_match(text, digits)) return std::nullopt;
    int value = std::atoi(text.c_str());
    if (value < range.low || value > range.high) return std::nullopt;
    return value;
}

std::optional<double> decibels(const std::string& text)
{
    static const std::regex number("[-+]?[0-9]+(\\.[0-9]*)?");
    if (!std::regex_match(text, number)) return std::nullopt;
    double value = std::atof(text.c_str());
    if (std::fabs(value) > 60) return std::nullopt;
    return value;
}

const char* const valueOptions[] = {"--fps",   "--height", "--rate",     "--fit",        "--aspect", "--start",
                                    "--duration", "--gain", "--coder", "--threads", "--keep-inputs"};

bool takesValue(const std::string& name)
{
    for (const char* option : valueOptions)
        if (name == option) return true;
    return false;
}

class Parser {
public:
    std::optional<UsageError> option(const std::string& name, const std::string& value);
    std::optional<UsageError> positional(const std::string& argument);
    Options options;
    int positionals = 0;
    bool coderGiven = false, ditherGiven = false;
};

UsageError rangeError(const std::string& name, Range range, const std::string& value)
{
    return UsageError{name + " takes a whole number from " + std::to_string(range.low) + " to " +
                      std::to_string(range.high) + ", not '" + value + "'"};
}

std::optional<UsageError> setNumber(int& field, const std::string& name, const std::string& value, Range range)
{
    std::optional<int> number = wholeNumber(value, range);
    if (!number) return rangeError(name, range, value);
    field = *number;
    return std::nullopt;
}

std::optional<UsageError> setTime(std::optional<double>& field, const std::string& name, const std::string& value)
{
    field = parseTime(value);
    if (!field) return UsageError{name + " takes a time such as 90, 1:30 or 00:01:30.5, not '" + value + "'"};
    return std::nullopt;
}

std::optional<UsageError> Parser::option(const std::string& name, const std::string& value)
{
    Options& o = options;
    if (name == "--fps") return setNumber(o.fps, name, value, {1, 60});
    if (name == "--height") return setNumber(o.height, name, value, {1, 216});
    if (name == "--rate") return setNumber(o.rate, name, value, {110, 32767});
    if (name == "--threads") return setNumber(o.threads, name, value, {1, 256});
    if (name == "--start") return setTime(o.start, name, value);
    if (name == "--duration") {
        if (auto error = setTime(o.duration, name, value)) return error;
        if (*o.duration <= 0) return UsageError{"--duration must be longer than 0"};
        return std::nullopt;
    }
    if (name == "--fit") {
        if (value == "letterbox") o.fit = Fit::letterbox;
        else if (value == "crop") o.fit = Fit::crop;
        else return UsageError{"--fit takes letterbox or crop, not '" + value + "'"};
        return std::nullopt;
    }
    if (name == "--aspect") {
        if (value == "ntsc") o.aspect = Aspect::ntsc;
        else if (value == "pal") o.aspect = Aspect::pal;
        else if (value == "square") o.aspect = Aspect::square;
        else return UsageError{"--aspect takes ntsc, pal or square, not '" + value + "'"};
        return std::nullopt;
    }
    if (name == "--coder") {
        std::optional<CoderKind> kind = coderKindNamed(value);
        if (!kind) return UsageError{"--coder takes optimal, pixel or greedy, not '" + value + "'"};
        o.coder = *kind;
        coderGiven = true;
        return std::nullopt;
    }
    if (name == "--gain") {
        std::optional<double> gain = decibels(value);
        if (!gain) return UsageError{"--gain takes decibels from -60 to 60, such as 6 or -3.5, not '" + value + "'"};
        o.gainDb = *gain;
        return std::nullopt;
    }
    if (name == "--keep-inputs") {
        if (value.empty()) return UsageError{"--keep-inputs needs a folder"};
        o.keepInputs = value;
        return std::nullopt;
    }
    if (name == "--mono") o.channels = 1;
    else if (name == "--stereo") o.channels = 2;
    else if (name == "--dither") o.dither = ditherGiven = true;
    else if (name == "--no-dither") o.dither = false;
    else if (name == "--stats") o.stats = true;
    else if (name == "--rev101") o.revision = Revision::rev101;
    else if (name == "--normalize") o.normalize = true;
    else if (name == "--quiet") o.quiet = true;
    else if (name == "--verbose") o.verbose = true;
    else if (name == "--force") o.force = true;
    else return UsageError{"unknown option " + name};
    return std::nullopt;
}

std::optional<UsageError> Parser::positional(const std::string& argument)
{
    ++positionals;
    if (positionals == 1) options.input = argument;
    else if (positionals == 2) options.output = argument;
    else return UsageError{"wants one INPUT and one OUTPUT, not also '" + argument + "'"};
    return std::nullopt;
}

// Revision 1.01 codes greedily; the checkerboard is greedy's alone.
std::optional<UsageError> settleCoder(Options& o, const Parser& parser)
{
    if (o.revision == Revision::rev101) {
        if (parser.coderGiven && o.coder != CoderKind::greedy)
            return UsageError{"--rev101 codes greedily, as tarvconv101; it takes no --coder but greedy"};
        o.coder = CoderKind::greedy;
    }
    if (parser.ditherGiven && o.coder != CoderKind::greedy)
        return UsageError{"--dither goes with --coder greedy; the other coders need no dithering"};
    return std::nullopt;
}

std::optional<UsageError> settleSound(Options& o)
{
    if (o.rate == 0) o.rate = 11025 / (2 * o.fps) * 2 * o.fps;
    if (samplesPerFrame(o) < 2)
        return UsageError{"--rate " + std::to_string(o.rate) + " at " + std::to_string(o.fps) +
                          " fps gives no samples per frame; the rate must be at least " + std::to_string(2 * o.fps)};
    if (o.revision == Revision::rev101 && samplesPerFrame(o) > 4096)
        return UsageError{"--rev101 holds at most 4096 samples per frame; at " + std::to_string(o.fps) +
                          " fps the rate must be at most " + std::to_string(4096 * o.fps)};
    return std::nullopt;
}

}  // namespace

std::optional<double> parseTime(const std::string& text)
{
    static const std::regex seconds("([0-9]+(\\.[0-9]*)?)(s|ms|us)?");
    static const std::regex clock("(([0-9]+):)?([0-9]+):([0-9]+(\\.[0-9]*)?)");
    std::smatch match;
    if (std::regex_match(text, match, seconds)) {
        double value = std::atof(match[1].str().c_str());
        if (match[3] == "ms") value /= 1e3;
        if (match[3] == "us") value /= 1e6;
        return value;
    }
    if (std::regex_match(text, match, clock)) {
        double hours = match[2].matched ? std::atof(match[2].str().c_str()) : 0;
        return (hours * 60 + std::atof(match[3].str().c_str())) * 60 + std::atof(match[4].str().c_str());
    }
    return std::nullopt;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    Parser parser;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            for (++i; i < arguments.size(); ++i)
                if (auto error = parser.positional(arguments[i])) return *error;
            break;
        }
        if (argument == "-h" || argument == "--help") return ShowText{helpText};
        if (argument == "--version") return ShowText{std::string("tarvmake ") + TARVMAKE_VERSION + "\n"};
        if (argument.size() < 2 || argument[0] != '-') {
            if (auto error = parser.positional(argument)) return *error;
            continue;
        }
        std::string name = argument, value;
        bool given = false;
        if (std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            given = true;
        }
        if (takesValue(name) && !given) {
            if (i + 1 == arguments.size()) return UsageError{name + " needs a value"};
            value = arguments[++i];
        } else if (!takesValue(name) && given) {
            return UsageError{name + " takes no value"};
        }
        if (auto error = parser.option(name, value)) return *error;
    }
    if (parser.positionals != 2) return UsageError{"wants an INPUT movie and an OUTPUT file"};
    if (auto error = settleCoder(parser.options, parser)) return *error;
    if (auto error = settleSound(parser.options)) return *error;
    return parser.options;
}

std::int16_t samplesPerFrame(const Options& options)
{
    return samplesPerFrameFor(static_cast<std::int16_t>(options.rate), static_cast<std::int16_t>(options.fps));
}

std::int16_t paulaPeriod(const Options& options) { return periodFor(static_cast<std::int16_t>(options.rate)); }

std::vector<std::string> rateWarnings(const Options& o)
{
    std::vector<std::string> warnings;
    if (o.rate % (2 * o.fps) != 0)
        warnings.push_back(std::to_string(o.rate) + " Hz at " + std::to_string(o.fps) + " fps is " +
                           std::to_string(o.rate / o.fps) + " samples a frame, of which a frame holds " +
                           std::to_string(samplesPerFrame(o)) + ": the sound runs ahead of the pictures (a multiple of " +
                           std::to_string(2 * o.fps) + " Hz keeps them together)");
    if (paulaPeriod(o) < 124)
        warnings.push_back(std::to_string(o.rate) + " Hz needs Paula period " + std::to_string(paulaPeriod(o)) +
                           "; below 124 a stock Amiga does not play it (28867 Hz at most)");
    return warnings;
}

std::int64_t framesFor(double seconds, int fps)
{
    // A hair below a whole frame (from the decimal form of the time) counts as that frame.
    return static_cast<std::int64_t>(std::ceil(seconds * fps - 1e-9));
}

}  // namespace tarvmake
