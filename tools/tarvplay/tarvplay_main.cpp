// tarvplay: plays, inspects and decodes Tarvex files on a PC, the way a
// HAM6 player on the hardware reads them.

#include "output/output_file.h"
#include "platform/console.h"
#include "platform/program_end.h"
#include "platform/stop_signals.h"
#include "tarvplay/movie_compare.h"
#include "tarvplay/player.h"
#include "tarvplay/tarvex_exports.h"
#include "tarvplay/tarvplay_options.h"

#include <cstring>
#include <unistd.h>

namespace tarvplay {

namespace {

constexpr int usageStatus = 2;

Console consoleOn(std::FILE* out)
{
    return Console{stdin, out, isatty(STDIN_FILENO) == 1, isatty(fileno(out)) == 1};
}

void runMode(const Options& options, TarvexFile& tarvex, Console& out, Console& errors)
{
    switch (options.mode) {
    case Mode::play: playTarvex(tarvex, options.aspect, options.lineRepeat, errors); break;
    case Mode::info: printInfo(tarvex, out); break;
    case Mode::frames:
        exportFrames(tarvex, options.target, FrameRange{options.firstFrame, options.lastFrame}, options.aspect,
                     options.lineRepeat, errors);
        break;
    case Mode::wav: exportWav(tarvex, options.target, errors); break;
    case Mode::compare: compareWithMovie(tarvex, options.target, out, errors); break;
    case Mode::help:
    case Mode::version: break;
    }
}

// A cut last record is warned about first; the whole records are still
// shown or exported, and the run then ends with status 1.
int runOnFile(const Options& options, Console& out, Console& errors)
{
    TarvexFile tarvex{};
    int status = 0;
    try {
        openTarvexFile(tarvex, options.file, errors);
        bool cut = warnOfCutRecord(tarvex, errors);
        runMode(options, tarvex, out, errors);
        status = cut ? 1 : 0;
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const ReadFailure& failure) {
        printLine(errors, failure.path + ": cannot read: " + std::strerror(failure.error));
        status = 1;
    } catch (const WriteFailure& failure) {
        status = stoppedBySignal(failure) ? 128 + stopSignalReceived() : 1;
        if (status == 1) printLine(errors, cannotWriteLine(failure.path, writeFailureReason(failure)));
    }
    closeTarvexFile(tarvex);
    return status;
}

// Lines that did not reach standard output (a full disk, a closed pipe):
// one line on standard error, and the run fails.
int checkedOutput(int status, const Console& out, Console& errors)
{
    if (!out.writeError) return status;
    printLine(errors, std::string("cannot write to standard output: ") + std::strerror(out.writeError));
    return 1;
}

}  // namespace

}  // namespace tarvplay

int main(int argc, char** argv)
{
    using namespace tarvplay;
    openClosedStandardDescriptors();
    ignoreWriteSignals();  // a closed pipe or the file-size limit fails the write, reported as any other
    Console out = consoleOn(stdout), errors = consoleOn(stderr);
    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        printLine(errors, "tarvplay: " + error);
        printLine(errors, "Try 'tarvplay --help' for more information.");
        return usageStatus;
    }
    if (options.mode == Mode::help) {
        printText(out, usageText);
        return checkedOutput(0, out, errors);
    }
    if (options.mode == Mode::version) {
        printLine(out, "tarvplay " TARVPLAY_VERSION);
        return checkedOutput(0, out, errors);
    }
    return checkedOutput(runOnFile(options, out, errors), out, errors);
}
