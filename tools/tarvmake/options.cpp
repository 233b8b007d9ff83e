#include "tarvmake/options.h"

#include "format/tarvex_format.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>

namespace tarvmake {

namespace {

const char usageText[] =
    R"(Usage: tarvmake [options] INPUT OUTPUT.trv

Converts any movie that ffmpeg reads (a file, an image sequence such as
img%03d.png, or a URL) into a Tarvex file for Amiga HAM6 playback. ffmpeg
decodes and scales the pictures and the sound; tarvmake codes every frame as
tarvconv does and writes each record as soon as it is coded.

Options (defaults in brackets):
)";

const char endText[] =
    R"(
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

// A decimal number such as 6, -3.5 or 0.25, from low to high.
std::optional<double> decimal(const std::string& text, double low, double high)
{
    static const std::regex number("[-+]?[0-9]+(\\.[0-9]*)?");
    if (!std::regex_match(text, number)) return std::nullopt;
    double value = std::atof(text.c_str());
    if (value < low || value > high) return std::nullopt;
    return value;
}

struct Parser {
    Options options;
    int positionals = 0;
    bool coderGiven = false, ditherGiven = false, costTermGiven = false, steadyGiven = false;
    std::set<std::string> given;  // the options on the command line
    std::optional<ShowText> shown;  // --help or --version: printed instead of a run
};

using OptionResult = std::optional<UsageError>;
using OptionAction = OptionResult (*)(Parser&, const std::string& name, const std::string& value);

// One row an option: its name, the name of its value (none for a switch), its
// lines in --help and what it does. A row without help lines is shown on one
// line with the row below it ("--mono, --stereo").
struct OptionRow {
    const char* name;
    const char* valueName;  // "[=NAME]": a value that may follow an equals sign, none otherwise
    const char* help;
    OptionAction action;
};

OptionResult rangeError(const std::string& name, Range range, const std::string& value)
{
    return UsageError{name + " takes a whole number from " + std::to_string(range.low) + " to " +
                      std::to_string(range.high) + ", not '" + value + "'"};
}

template <int Options::*field, int low, int high>
OptionResult setWhole(Parser& parser, const std::string& name, const std::string& value)
{
    std::optional<int> number = wholeNumber(value, {low, high});
    if (!number) return rangeError(name, {low, high}, value);
    parser.options.*field = *number;
    return std::nullopt;
}

OptionResult setTime(std::optional<double>& field, const std::string& name, const std::string& value)
{
    field = parseTime(value);
    if (!field) return UsageError{name + " takes a time such as 90, 1:30 or 00:01:30.5, not '" + value + "'"};
    return std::nullopt;
}

template <auto Options::*field, auto value>
OptionResult setSwitch(Parser& parser, const std::string&, const std::string&)
{
    parser.options.*field = value;
    return std::nullopt;
}

// A rate above what Paula plays on a stock Amiga is refused with its reason.
OptionResult setRate(Parser& parser, const std::string& name, const std::string& value)
{
    if (std::optional<int> rate = wholeNumber(value, {highestStockRate + 1, 999999999}))
        return UsageError{name + " " + value + " needs Paula period " + std::to_string(colourClockHz / *rate) +
                          ", below the " + std::to_string(shortestStockPeriod) +
                          " a stock Amiga plays: the rate can be at most " + std::to_string(highestStockRate)};
    return setWhole<&Options::rate, 110, highestStockRate>(parser, name, value);
}

OptionResult setMaxRate(Parser& parser, const std::string& name, const std::string& value)
{
    std::optional<int> kb = wholeNumber(value, {1, 100000});
    if (!kb) return rangeError(name, {1, 100000}, value);
    parser.options.maxRateKb = kb;
    return std::nullopt;
}

OptionResult setStart(Parser& parser, const std::string& name, const std::string& value)
{
    return setTime(parser.options.start, name, value);
}

OptionResult setDuration(Parser& parser, const std::string& name, const std::string& value)
{
    if (auto error = setTime(parser.options.duration, name, value)) return error;
    if (*parser.options.duration <= 0) return UsageError{"--duration must be longer than 0"};
    return std::nullopt;
}

OptionResult setFit(Parser& parser, const std::string&, const std::string& value)
{
    if (value == "letterbox") parser.options.fit = Fit::letterbox;
    else if (value == "crop") parser.options.fit = Fit::crop;
    else return UsageError{"--fit takes letterbox or crop, not '" + value + "'"};
    return std::nullopt;
}

OptionResult setAspect(Parser& parser, const std::string&, const std::string& value)
{
    std::optional<Aspect> aspect = aspectNamed(value);
    if (!aspect) return UsageError{"--aspect takes ntsc, pal or square, not '" + value + "'"};
    parser.options.aspect = *aspect;
    return std::nullopt;
}

OptionResult setScaler(Parser& parser, const std::string&, const std::string& value)
{
    const std::pair<const char*, Scaler> names[] = {
        {"bicubic", Scaler::bicubic}, {"bilinear", Scaler::bilinear}, {"nearest", Scaler::nearest}, {"lanczos", Scaler::lanczos}};
    for (const auto& [name, scaler] : names)
        if (value == name) {
            parser.options.scaler = scaler;
            return std::nullopt;
        }
    return UsageError{"--scaler takes bicubic, bilinear, nearest or lanczos, not '" + value + "'"};
}

OptionResult setSourceAspect(Parser& parser, const std::string&, const std::string& value)
{
    static const std::regex ratio("([0-9]{1,6}(\\.[0-9]{1,6})?):([0-9]{1,6}(\\.[0-9]{1,6})?)");
    std::smatch match;
    double shape = 0;
    if (std::regex_match(value, match, ratio) && std::atof(match[3].str().c_str()) > 0)
        shape = std::atof(match[1].str().c_str()) / std::atof(match[3].str().c_str());
    if (shape < 0.01 || shape > 100)
        return UsageError{"--source-aspect takes the width to the height of the input's pixels from 1:100 to 100:1, "
                          "such as 1:1 or 64:45, not '" + value + "'"};
    parser.options.sourceAspect = shape;
    return std::nullopt;
}

OptionResult setCoder(Parser& parser, const std::string&, const std::string& value)
{
    std::optional<CoderKind> kind = coderKindNamed(value);
    if (!kind) return UsageError{"--coder takes optimal, pixel or greedy, not '" + value + "'"};
    parser.options.coder = *kind;
    parser.coderGiven = true;
    return std::nullopt;
}

OptionResult setDither(Parser& parser, const std::string&, const std::string&)
{
    parser.options.dither = parser.ditherGiven = true;
    return std::nullopt;
}

OptionResult setGain(Parser& parser, const std::string&, const std::string& value)
{
    std::optional<double> gain = decimal(value, -60, 60);
    if (!gain) return UsageError{"--gain takes decibels from -60 to 60, such as 6 or -3.5, not '" + value + "'"};
    parser.options.gainDb = *gain;
    return std::nullopt;
}

OptionResult setSteady(Parser& parser, const std::string&, const std::string& value)
{
    std::optional<double> weight = decimal(value, 0, 4);
    if (!weight) return UsageError{"--steady takes a weight from 0 to 4, such as 0.1, not '" + value + "'"};
    parser.options.steady = *weight;
    parser.steadyGiven = true;
    parser.costTermGiven = parser.costTermGiven || *weight > 0;
    return std::nullopt;
}

OptionResult setDiffuse(Parser& parser, const std::string&, const std::string& value)
{
    std::optional<double> share = value.empty() ? std::optional<double>(0.5) : decimal(value, 0, 1);
    if (!share) return UsageError{"--diffuse takes a share from 0 to 1, such as 0.5, not '" + value + "'"};
    parser.options.diffuse = *share;
    parser.costTermGiven = parser.costTermGiven || *share > 0;
    return std::nullopt;
}

OptionResult setPicture(Parser& parser, const std::string&, const std::string& value)
{
    if (value.empty()) return UsageError{"--picture needs an image"};
    parser.options.picture = value;
    return std::nullopt;
}

OptionResult setSubtitles(Parser& parser, const std::string&, const std::string& value)
{
    if (value.empty()) return UsageError{"--subtitles needs a file"};
    parser.options.subtitles = value;
    return std::nullopt;
}

OptionResult setKeepInputs(Parser& parser, const std::string&, const std::string& value)
{
    if (value.empty()) return UsageError{"--keep-inputs needs a folder"};
    parser.options.keepInputs = value;
    return std::nullopt;
}

template <std::string Options::*field>
OptionResult setProgram(Parser& parser, const std::string& name, const std::string& value)
{
    if (value.empty()) return UsageError{name + " needs a program"};
    parser.options.*field = value;
    return std::nullopt;
}

std::string helpText();

OptionResult showHelp(Parser& parser, const std::string&, const std::string&)
{
    parser.shown = ShowText{helpText()};
    return std::nullopt;
}

OptionResult showVersion(Parser& parser, const std::string&, const std::string&)
{
    parser.shown = ShowText{std::string("tarvmake ") + TARVMAKE_VERSION + "\n"};
    return std::nullopt;
}

const OptionRow optionRows[] = {
    {"--fps", "N",
     "frames per second, 1 to 60 [25, which divides a PAL\n"
     "screen's 50 fields a second; for NTSC take 30, 20 or 15,\n"
     "which divide its 60, so that every frame shows as long]",
     setWhole<&Options::fps, 1, 60>},
    {"--height", "N", "picture lines on the screen, 1 to 216 [200]", setWhole<&Options::height, 1, 216>},
    {"--double", nullptr, nullptr, setSwitch<&Options::doubled, true>},
    {"--no-double", nullptr,
     "show every line twice (TarvPlay's DOUBLE): the file holds\n"
     "half the lines, scaled for the doubled pixels, at half\n"
     "the data rate [off]",
     setSwitch<&Options::doubled, false>},
    {"--max-rate", "KB",
     "the most KB a second (1 KB = 1024 bytes) the disk reads:\n"
     "the frame rate and line doubling are chosen to fit,\n"
     "keeping those given; see the manual for disks",
     setMaxRate},
    {"--fit", "MODE",
     "letterbox: the whole picture with black bars;\n"
     "crop: fill the frame, cutting the edges [letterbox]",
     setFit},
    {"--aspect", "DISPLAY",
     "the screen the file is made for: pal (320 x 256 fills\n"
     "a 4:3 screen; most Amigas), ntsc (320 x 200 fills it;\n"
     "with --fps 30, 20 or 15) or square pixels [pal]",
     setAspect},
    {"--source-aspect", "W:H",
     "the input's pixels are W wide to H high, whatever the\n"
     "input says (1:1 square) [what the input says; square\n"
     "for a GIF]",
     setSourceAspect},
    {"--subtitles", "FILE",
     "burn the text subtitles of FILE (SRT, ASS...) into the\n"
     "pictures; FILE the same as INPUT: its own first\n"
     "subtitle stream [none]",
     setSubtitles},
    {"--picture", "IMAGE",
     "show IMAGE for the whole length of the sound instead of\n"
     "INPUT's pictures [INPUT's pictures; for a sound alone\n"
     "its cover, or black]",
     setPicture},
    {"--scaler", "NAME",
     "how ffmpeg scales the pictures: bicubic, bilinear,\n"
     "nearest (each pixel copied: pixel art stays sharp) or\n"
     "lanczos [bicubic]",
     setScaler},
    {"--deinterlace", nullptr, nullptr, setSwitch<&Options::deinterlace, true>},
    {"--no-deinterlace", nullptr,
     "make whole pictures of an interlaced movie's fields, or\n"
     "take its pictures as they are [when ffprobe says the\n"
     "movie is interlaced]",
     setSwitch<&Options::deinterlace, false>},
    {"--rate", "HZ",
     "sample rate, 110 to 28867, the highest Paula plays on a\n"
     "stock Amiga (period 124) [the highest multiple of\n"
     "2 x fps not above 11025: 11000 at 25 fps]",
     setRate},
    {"--mono", nullptr, nullptr, setSwitch<&Options::channels, 1>},
    {"--stereo", nullptr, "one or two sound channels [--mono]", setSwitch<&Options::channels, 2>},
    {"--gain", "DB",
     "raise (or lower, below 0) the sound by DB decibels; a\n"
     "warning says how much of it goes past full scale [0]",
     setGain},
    {"--normalize", nullptr, nullptr, setSwitch<&Options::normalize, true>},
    {"--no-normalize", nullptr,
     "raise (or lower) the sound so that its loudest sample\n"
     "is full scale, before --gain; reads the sound twice\n"
     "[--normalize]",
     setSwitch<&Options::normalize, false>},
    {"--coder", "NAME",
     "the HAM6 coder: optimal, each row at its least error\n"
     "against the source; pixel, each pixel the best of five\n"
     "codes; greedy, as the converters code [optimal]",
     setCoder},
    {"--dither", nullptr, nullptr, setDither},
    {"--no-dither", nullptr,
     "greedy's checkerboard dithering of the dropped colour\n"
     "bits [off]",
     setSwitch<&Options::dither, false>},
    {"--steady", "WEIGHT",
     "pixel and optimal: the cost of a change from the frame\n"
     "before that the source's own change does not ask for,\n"
     "where it stays still, heavier near strong edges: fewer\n"
     "flickering fringes for a little error; 0 turns it off\n"
     "[0.1]",
     setSteady},
    {"--diffuse", "[=AMOUNT]",
     "pixel and optimal: add AMOUNT of each row's remaining\n"
     "error to the row below before it is coded: smooth areas\n"
     "take a fine texture instead of flat false colours, for\n"
     "about 1 dB of PSNR; --steady is then 0.3 unless given\n"
     "[off; AMOUNT 0.5]",
     setDiffuse},
    {"--start", "TIME", "where to begin in INPUT: seconds or [HH:]MM:SS[.frac] [0]", setStart},
    {"--duration", "TIME", "how much to convert [to the end]", setDuration},
    {"--rev101", nullptr,
     "code as tarvconv101 (revision 1.01: greedy with an\n"
     "alternating rounding, at most 4096 samples a frame)",
     setSwitch<&Options::revision, Revision::rev101>},
    {"--threads", "N", "coding threads, 1 to 256 [one per core]", setWhole<&Options::threads, 1, 256>},
    {"--stats", nullptr,
     "print the mean PSNR of the coded pictures against the\n"
     "scaled frames (each frame's too with --verbose)",
     setSwitch<&Options::stats, true>},
    {"--keep-inputs", "DIR",
     "also write DIR/movie.avi and DIR/sound.wav, the inputs\n"
     "from which the converter writes the same file as\n"
     "--coder greedy",
     setKeepInputs},
    {"--force", nullptr,
     "replace an OUTPUT that is not a Tarvex file, or kept\n"
     "inputs that stand in DIR",
     setSwitch<&Options::force, true>},
    {"--ffmpeg", "PATH",
     "the ffmpeg to run [$TARVMAKE_FFMPEG, else the first\n"
     "on PATH]",
     setProgram<&Options::ffmpeg>},
    {"--ffprobe", "PATH",
     "the ffprobe to run [$TARVMAKE_FFPROBE, else the one\n"
     "beside a named ffmpeg, else the first on PATH]",
     setProgram<&Options::ffprobe>},
    {"--quiet", nullptr, "no progress line, no warnings, no summary; failures\n"
                         "are still shown",
     setSwitch<&Options::quiet, true>},
    {"--verbose", nullptr,
     "name the ffmpeg and ffprobe run, show ffmpeg's\n"
     "warnings (and each frame's PSNR with --stats)",
     setSwitch<&Options::verbose, true>},
    {"-h", nullptr, nullptr, showHelp},
    {"--help", nullptr, "show this text", showHelp},
    {"--version", nullptr, "show the version", showVersion},
};

bool hasOptionalValue(const OptionRow& row) { return row.valueName && row.valueName[0] == '['; }

const OptionRow* optionNamed(const std::string& name)
{
    for (const OptionRow& row : optionRows)
        if (name == row.name) return &row;
    return nullptr;
}

// An option's names as --help shows them: "--fps N", "--mono, --stereo".
std::string shownName(const OptionRow& row)
{
    std::string shown = row.name;
    if (!row.valueName) return shown;
    if (!hasOptionalValue(row)) shown += ' ';
    shown += row.valueName;
    return shown;
}

std::string helpText()
{
    constexpr std::size_t helpColumn = 21;
    std::string text = usageText, names;
    for (const OptionRow& row : optionRows) {
        names += names.empty() ? "  " : ", ";
        names += shownName(row);
        if (!row.help) continue;
        text += names;
        if (names.size() + 2 <= helpColumn) text.append(helpColumn - names.size(), ' ');
        else text.append("\n").append(helpColumn, ' ');
        for (const char* line = row.help; *line; ++line) {
            text += *line;
            if (*line == '\n') text.append(helpColumn, ' ');
        }
        text += "\n";
        names.clear();
    }
    return text + endText;
}

OptionResult takePositional(Parser& parser, const std::string& argument)
{
    ++parser.positionals;
    if (parser.positionals == 1) parser.options.input = argument;
    else if (parser.positionals == 2) parser.options.output = argument;
    else return UsageError{"wants one INPUT and one OUTPUT, not also '" + argument + "'"};
    return std::nullopt;
}

// Revision 1.01 codes greedily; the checkerboard is greedy's alone.
OptionResult settleCoder(Options& o, const Parser& parser)
{
    if (o.revision == Revision::rev101) {
        if (parser.coderGiven && o.coder != CoderKind::greedy)
            return UsageError{"--rev101 codes greedily, as tarvconv101; it takes no --coder but greedy"};
        o.coder = CoderKind::greedy;
    }
    if (parser.ditherGiven && o.coder != CoderKind::greedy)
        return UsageError{"--dither goes with --coder greedy; the other coders need no dithering"};
    if (parser.costTermGiven && o.coder == CoderKind::greedy)
        return UsageError{"--steady and --diffuse go with --coder pixel or optimal; greedy codes by its rule"};
    if (o.coder == CoderKind::greedy) o.steady = 0;
    // Diffusion alone makes the texture crawl from frame to frame; a
    // stronger steady term holds it.
    if (o.diffuse > 0 && !parser.steadyGiven) o.steady = diffusedSteadyWeight;
    return std::nullopt;
}

// Half the lines on the screen, rounded up, when each is shown twice.
// TarvPlay's DOUBLE fills an NTSC screen's 200 lines at most.
OptionResult settleLines(Options& o)
{
    constexpr int ntscLines = 200;
    if (!o.doubled) return std::nullopt;
    if (o.aspect == Aspect::ntsc && o.height > ntscLines)
        return UsageError{"--double shows at most " + std::to_string(ntscLines) + " lines on an NTSC screen, not --height " +
                          std::to_string(o.height)};
    o.height = (o.height + 1) / 2;
    return std::nullopt;
}

OptionResult settleSound(Options& o)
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

// The frame rate and line doubling that --max-rate may choose, in the order
// they are tried: the lines whole down to two thirds of the frame rate, then
// every line twice, which halves the rate, from the whole frame rate down,
// then the lines whole below two thirds. Motion suffers more from fewer
// frames than the picture from doubled lines. What the user gave stays.
std::vector<Options> maxRateCandidates(const Parser& parser)
{
    const Options& o = parser.options;
    int fluentFps = (2 * o.fps + 2) / 3;
    bool fpsGiven = parser.given.count("--fps") > 0;
    bool doubleGiven = parser.given.count("--double") + parser.given.count("--no-double") > 0;
    std::vector<Options> candidates;
    auto add = [&](bool doubled, int highFps, int lowFps) {
        if (doubleGiven && doubled != o.doubled) return;
        for (int fps = highFps; fps >= lowFps; --fps) {
            Options candidate = o;
            candidate.fps = fps;
            candidate.doubled = doubled;
            candidates.push_back(candidate);
        }
    };
    if (fpsGiven) {
        add(false, o.fps, o.fps);
        add(true, o.fps, o.fps);
    } else {
        add(false, o.fps, std::min(o.fps, fluentFps));
        add(true, o.fps, 1);
        add(false, std::min(o.fps, fluentFps) - 1, 1);
    }
    return candidates;
}

// The first candidate whose data rate fits, or the refusal that names the
// least rate the film could take.
CommandLine fitMaxRate(const Parser& parser)
{
    std::int64_t most = std::int64_t{*parser.options.maxRateKb} * 1024;
    std::optional<Options> least;
    std::optional<UsageError> refusal;  // of the first candidate the checks refuse
    for (Options candidate : maxRateCandidates(parser)) {
        std::optional<UsageError> error = settleLines(candidate);
        if (!error) error = settleSound(candidate);
        if (error) {
            if (!refusal) refusal = error;
            continue;
        }
        if (dataRate(candidate) <= most) return candidate;
        if (!least || dataRate(candidate) < dataRate(*least)) least = candidate;
    }
    if (!least && refusal) return *refusal;
    std::string text = "--max-rate " + std::to_string(*parser.options.maxRateKb) + " fits no film of these options";
    if (least) text += ": the least is " + maxRateChoice(*least);
    return UsageError{text};
}

// One option argument, its value taken from "--name=value" or the next argument.
OptionResult takeOption(Parser& parser, const std::vector<std::string>& arguments, std::size_t& i)
{
    const std::string& argument = arguments[i];
    std::string name = argument, value;
    bool given = false;
    if (std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        given = true;
    }
    const OptionRow* row = optionNamed(name);
    if (!row) return UsageError{"unknown option " + name};
    if (row->valueName && !given && !hasOptionalValue(*row)) {
        if (i + 1 == arguments.size()) return UsageError{name + " needs a value"};
        value = arguments[++i];
    } else if (!row->valueName && given) {
        return UsageError{name + " takes no value"};
    }
    parser.given.insert(row->name);
    return row->action(parser, name, value);
}

}  // namespace

std::optional<double> parseTime(const std::string& text)
{
    static const std::regex seconds("([0-9]+(\\.[0-9]*)?)(s|ms|us)?");
    static const std::regex clock("(([0-9]+):)?([0-9]+):([0-9]+(\\.[0-9]*)?)");
    std::smatch match;
    double value;
    if (std::regex_match(text, match, seconds)) {
        value = std::atof(match[1].str().c_str());
        if (match[3] == "ms") value /= 1e3;
        if (match[3] == "us") value /= 1e6;
    } else if (std::regex_match(text, match, clock)) {
        double hours = match[2].matched ? std::atof(match[2].str().c_str()) : 0;
        value = (hours * 60 + std::atof(match[3].str().c_str())) * 60 + std::atof(match[4].str().c_str());
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;  // more digits than a double holds
    return value;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    Parser parser;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            for (++i; i < arguments.size(); ++i)
                if (auto error = takePositional(parser, arguments[i])) return *error;
            break;
        }
        bool isOption = argument.size() >= 2 && argument[0] == '-';
        if (auto error = isOption ? takeOption(parser, arguments, i) : takePositional(parser, argument)) return *error;
        if (parser.shown) return *parser.shown;
    }
    if (parser.positionals != 2) return UsageError{"wants an INPUT movie and an OUTPUT file"};
    if (auto error = settleCoder(parser.options, parser)) return *error;
    if (parser.options.maxRateKb) return fitMaxRate(parser);
    if (auto error = settleLines(parser.options)) return *error;
    if (auto error = settleSound(parser.options)) return *error;
    return parser.options;
}

std::int16_t samplesPerFrame(const Options& options)
{
    return samplesPerFrameFor(static_cast<std::int16_t>(options.rate), static_cast<std::int16_t>(options.fps));
}

std::int16_t paulaPeriod(const Options& options) { return periodFor(static_cast<std::int16_t>(options.rate)); }

std::int64_t dataRate(const Options& o)
{
    TarvexHeader header{samplesPerFrame(o), paulaPeriod(o), static_cast<std::int16_t>(o.channels),
                        static_cast<std::int16_t>(o.height), tarvexWidth};
    return recordBytes(header) * o.fps;
}

std::string maxRateChoice(const Options& o)
{
    return std::to_string(o.fps) + " fps, " + std::to_string(o.height) +
           (o.doubled ? " lines each shown twice" : " lines") + ": " +
           std::to_string((dataRate(o) + 512) / 1024) + " KB/s";
}

std::vector<std::string> rateWarnings(const Options& o)
{
    std::vector<std::string> warnings;
    if (o.rate % (2 * o.fps) != 0)
        warnings.push_back(std::to_string(o.rate) + " Hz at " + std::to_string(o.fps) + " fps is " +
                           std::to_string(o.rate / o.fps) + " samples a frame, of which a frame holds " +
                           std::to_string(samplesPerFrame(o)) + ": the sound runs ahead of the pictures (a multiple of " +
                           std::to_string(2 * o.fps) + " Hz keeps them together)");
    return warnings;
}

std::int64_t framesFor(double seconds, int fps)
{
    // A hair below a whole frame (from the decimal form of the time) counts as that frame.
    double frames = std::ceil(seconds * fps - 1e-9);
    if (!(frames > 0)) return 0;
    return frames < static_cast<double>(mostFrames) ? static_cast<std::int64_t>(frames) : mostFrames;
}

}  // namespace tarvmake
