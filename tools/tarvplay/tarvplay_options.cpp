#include "tarvplay/tarvplay_options.h"

#include <charconv>
#include <string_view>

namespace tarvplay {

const char* const usageText =
    "Usage: tarvplay [OPTION] FILE\n"
    "Plays a Tarvex video file in a window with its sound, or inspects or exports it.\n"
    "\n"
    "  (no option)          play, the time in the title: space pauses and resumes (at\n"
    "                       the end: plays again), the left and right arrow keys seek\n"
    "                       5 seconds back or on (a frame while paused), down and up a\n"
    "                       minute, Home and End go to the first and the last frame,\n"
    "                       f toggles fullscreen, q or Escape quits; the window takes\n"
    "                       any size\n"
    "  --info               print the header, the playback values and the records\n"
    "  --frames DIR         write every frame as DIR/frame_000001.png, frame_000002.png, ...\n"
    "                       (at the screen's shape: PAL and NTSC pictures with every line\n"
    "                       three times, 1024 or 800 pixels wide)\n"
    "  --from N, --to M     with --frames: only frames N to M (numbered from 1, the\n"
    "                       files keep their numbers); --to past the end stops there\n"
    "  --wav OUT.wav        write the sound as an unsigned 8-bit WAV at the file's rate\n"
    "  --compare MOVIE.avi  print the PSNR of every frame against the AVI a converter read:\n"
    "                       tarvconv's 320-wide RGB555 movie, or DIR/movie.avi of\n"
    "                       tarvmake --keep-inputs DIR (not the film tarvmake started from)\n"
    "  --aspect SCREEN      the screen the file is made for, as tarvmake's --aspect: pal\n"
    "                       (320 x 256 fills a 4:3 screen), ntsc (320 x 200 fills it) or\n"
    "                       square pixels [pal]; the window and the PNGs show its shape\n"
    "  --double             show every line twice, as TarvPlay's DOUBLE, for a film made\n"
    "                       by tarvmake --double; in the window and the PNGs\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "The file plays at its own rate: sample rate = 3579545 / period, frames per second =\n"
    "sample rate / samples per frame. When that gives no rate from 1 to 100 frames per\n"
    "second, it plays at 25 frames per second without sound, and says so.\n"
    "\n"
    "Exit status: 0 done, 1 a bad or cut file or another failure, 2 a usage error.\n";

namespace {

struct ModeOption {
    std::string_view name;
    Mode mode;
    bool takesValue;
};

constexpr ModeOption modeOptions[] = {
    {"--info", Mode::info, false},   {"--frames", Mode::frames, true},   {"--wav", Mode::wav, true},
    {"--compare", Mode::compare, true}, {"--help", Mode::help, false}, {"--version", Mode::version, false},
};

// --aspect NAME; false with the reason for a name it does not take.
bool takeAspect(std::string_view name, Options& options, std::string& error)
{
    std::optional<Aspect> aspect = aspectNamed(name);
    if (!aspect) error = "--aspect takes pal, ntsc or square, not '" + std::string(name) + "'";
    else options.aspect = *aspect;
    return aspect.has_value();
}

// A frame's number, from 1 on, in decimal digits alone.
bool frameNumber(std::string_view option, std::string_view text, std::int64_t& number, std::string& error)
{
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
    bool taken = !text.empty() && text[0] != '-' && problem == std::errc{} && end == text.data() + text.size() &&
                 number >= 1;
    if (!taken) error = std::string(option) + " takes a frame number from 1 on, not '" + std::string(text) + "'";
    return taken;
}

bool takeFrom(std::string_view text, Options& options, std::string& error)
{
    return frameNumber("--from", text, options.firstFrame, error);
}

bool takeTo(std::string_view text, Options& options, std::string& error)
{
    return frameNumber("--to", text, options.lastFrame, error);
}

// The options that set how a mode works, each with its value.
struct SettingOption {
    std::string_view name;
    bool (*take)(std::string_view value, Options& options, std::string& error);
};

constexpr SettingOption settingOptions[] = {{"--aspect", takeAspect}, {"--from", takeFrom}, {"--to", takeTo}};

const SettingOption* findSettingOption(std::string_view argument)
{
    for (const SettingOption& option : settingOptions)
        if (option.name == argument) return &option;
    return nullptr;
}

// False with the reason when the frames asked for are no range of --frames.
bool checkFrameRange(const Options& options, std::string& error)
{
    bool given = options.firstFrame != 1 || options.lastFrame != 0;
    if (given && options.mode != Mode::frames) error = "--from and --to go with --frames";
    else if (options.lastFrame != 0 && options.firstFrame > options.lastFrame)
        error = "--from " + std::to_string(options.firstFrame) + " is after --to " + std::to_string(options.lastFrame);
    return error.empty();
}

const ModeOption* findModeOption(std::string_view argument)
{
    for (const ModeOption& option : modeOptions)
        if (option.name == argument) return &option;
    return nullptr;
}

}  // namespace

bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error)
{
    options = Options{Mode::play, "", ""};
    bool modeGiven = false, fileGiven = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (fileGiven) {
                error = "more than one file: " + options.file + " and " + std::string(argument);
                return false;
            }
            options.file = argument;
            fileGiven = true;
            continue;
        }
        if (argument == "--double") {
            options.lineRepeat = 2;
            continue;
        }
        if (const SettingOption* setting = findSettingOption(argument)) {
            if (i + 1 >= argc) {
                error = std::string(argument) + " needs a value";
                return false;
            }
            if (!setting->take(argv[++i], options, error)) return false;
            continue;
        }
        const ModeOption* option = findModeOption(argument);
        if (!option) {
            error = "unknown option " + std::string(argument);
            return false;
        }
        if (modeGiven) {
            error = "choose one option: " + std::string(argument) + " after another";
            return false;
        }
        if (option->takesValue) {
            if (i + 1 >= argc) {
                error = std::string(argument) + " needs a value";
                return false;
            }
            options.target = argv[++i];
        }
        options.mode = option->mode;
        modeGiven = true;
    }
    if (options.mode == Mode::help || options.mode == Mode::version) return true;
    if (!checkFrameRange(options, error)) return false;
    if (!fileGiven) error = "no Tarvex file named";
    return fileGiven;
}

}  // namespace tarvplay
