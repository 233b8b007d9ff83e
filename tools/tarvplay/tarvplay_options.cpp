#include "tarvplay/tarvplay_options.h"

#include <string_view>

namespace tarvplay {

const char* const usageText =
    "Usage: tarvplay [OPTION] FILE\n"
    "Plays a Tarvex video file in a window with its sound, or inspects or exports it.\n"
    "\n"
    "  (no option)          play: space pauses and resumes (at the end: plays again),\n"
    "                       the left and right arrow keys step a frame while paused,\n"
    "                       q or Escape quits\n"
    "  --info               print the header, the playback values and the records\n"
    "  --frames DIR         write every frame as DIR/frame_000001.png, frame_000002.png, ...\n"
    "  --wav OUT.wav        write the sound as an unsigned 8-bit WAV at the file's rate\n"
    "  --compare MOVIE.avi  print the PSNR of every frame against the movie it came from\n"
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
    if (!fileGiven) error = "no Tarvex file named";
    return fileGiven;
}

}  // namespace tarvplay
