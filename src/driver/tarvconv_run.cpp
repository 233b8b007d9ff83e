#include "driver/tarvconv_run.h"

#include "driver/dialog.h"
#include "driver/frame_loop.h"
#include "platform/program_end.h"
#include "platform/stop_signals.h"

std::string joinArguments(int argc, char** argv)
{
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    return joined;
}

static void askForDithering(ConversionJob& job, Console& console)
{
    printText(console, "enable dithering (y/n) ");
    job.dither = !isNo(readAnswer(console));
}

static void convert(ConversionJob& job, Console& console, const KeyPoll* keys)
{
    printBanner(console, "AVI to Tarvex converter V1.03");
    openMovie(job, console);
    confirmMovie(console);
    askForAudio(job, console, false);
    askForOutput(job, console);
    setUnfinishedOutput(job.outputPath.c_str());
    askForDithering(job, console);
    writeFileHeader(job.output, job.audio, job.video, console);
    watchStopSignalsInConversion();

    TerminalKeys terminal{};
    if (!keys) startTerminalKeys(terminal, fileno(console.in));
    KeyPoll terminalPoll = terminalKeyPoll(terminal);
    LoopEnd end;
    try {
        end = runFrameLoop(job, console, keys ? *keys : terminalPoll);
    } catch (...) {
        stopTerminalKeys(terminal);
        throw;
    }
    stopTerminalKeys(terminal);
    if (end == LoopEnd::stopSignal) endProgram(128 + stopSignalReceived());
}

int runTarvconv(const std::string& aviPath, Console& console, const KeyPoll* keys)
{
    ConversionJob job{};
    job.aviPath = aviPath;
    int status = 0;
    watchStopSignalsInDialog();
    try {
        convert(job, console, keys);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    status = closeJob(job, console, status);
    restoreStopSignals();
    return status;
}
