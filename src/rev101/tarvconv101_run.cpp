#include "rev101/tarvconv101_run.h"

#include "dialog/dialog.h"
#include "dialog/run_job.h"
#include "platform/program_end.h"
#include "rev101/frame_loop101.h"

#include <algorithm>
#include <cstdio>
#include <memory>

std::string commandTail(int argc, char** argv)
{
    std::string joined = joinArguments(argc, argv);
    std::string tail = joined.substr(std::min(joined.find_first_not_of(" \t"), joined.size()));
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return tail;
}

// The BASIC of the DOS platform: a blank behind every number, "Redo from
// start" for an answer of several items, and its error stop.
constexpr DialogRules revision101Rules{.blankAfterNumbers = true, .redoOnMoreItems = true, .errorStops = true};

// The capitalised path finds its file whatever the case of the names on
// disk; the printed line keeps the capitals.
static void openCapitalisedMovie(ConversionJob& job, DialogConsole& console)
{
    printInputFile(job, console);
    std::string fileName = findIgnoringCase(job.aviPath);
    stopOnPathProblem(console, fileName);
    readMovieHeader(job, console, fileName);
}

// A negative value is no byte of the header: the magic and the samples per
// frame are in the file when the period stops the program.
static void writeFileHeader101(ConversionJob& job, Console& console)
{
    TarvexHeader header = tarvexHeaderOf(job);
    if (header.period < 0) {
        FileHeader bytes = encodeTarvexHeader(header);
        writeOutputBytes(job.output, bytes.data(), headerOffset::period);
        finishRecord(job.output);
        errorStop(console, "Illegal function call");
    }
    writeFileHeader(job.output, header);
}

static void checkAudioBlockSize(const ConversionJob& job, Console& console)
{
    if (job.audio.samplesPerFrame > maxScreenSamples)
        errorStop(console, "Too many samples per frame: " + std::to_string(job.audio.samplesPerFrame) +
                               " do not fit an audio block of " + std::to_string(maxScreenSamples));
}

// Keys typed into the screen's window and keys of the terminal both reach the poll.
struct ScreenKeys {
    FrameScreen* screen;
    TerminalKeys* terminal;
};

static int pollScreenAndTerminal(void* context)
{
    auto& keys = *static_cast<ScreenKeys*>(context);
    int key = pollScreenKey(*keys.screen);
    return key != noKey ? key : pollTerminalKey(keys.terminal);
}

static void convert(ConversionJob& job, DialogConsole& console, FrameScreen& screen, const KeyPoll* injectedKeys)
{
    printBanner(console, "AVI to Tarvex converter V1.01");
    openCapitalisedMovie(job, console);
    confirmMovie(console);
    askForAudio(job, console);
    askForOutput(job, console);
    setUnfinishedOutput(job.outputPath.c_str(), job.output.made);
    writeFileHeader101(job, console);
    watchStopSignalsInConversion();
    checkAudioBlockSize(job, console);
    openFrameScreen(screen);

    TerminalKeys terminal;  // put back at every end, at once
    if (!injectedKeys) startTerminalKeys(terminal, fileno(console.in));
    ScreenKeys keys{&screen, &terminal};
    KeyPoll frameKeys = injectedKeys ? *injectedKeys : KeyPoll{pollScreenAndTerminal, &keys};
    runFrames([&] { return runFrameLoop101(job, screen, frameKeys); });
}

int runTarvconv101(const std::string& aviPath, const Console& host, const KeyPoll* keys)
{
    DialogConsole console{host, revision101Rules};
    auto screen = std::make_unique<FrameScreen>();  // zeroed: black before the first frame
    int status = runJob(aviPath, console, [&](ConversionJob& job) { convert(job, console, *screen, keys); });
    closeFrameScreen(*screen);
    return status;
}
