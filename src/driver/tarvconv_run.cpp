#include "driver/tarvconv_run.h"

#include "driver/dialog.h"
#include "driver/frame_loop.h"
#include "platform/program_end.h"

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
    askForOutput(job, console, false);
    askForDithering(job, console);
    writeFileHeader(job.output, job.audio, job.video, console);

    TerminalKeys terminal{};
    if (!keys) startTerminalKeys(terminal, fileno(console.in));
    KeyPoll terminalPoll = terminalKeyPoll(terminal);
    try {
        runFrameLoop(job, console, keys ? *keys : terminalPoll);
    } catch (...) {
        stopTerminalKeys(terminal);
        throw;
    }
    stopTerminalKeys(terminal);
}

int runTarvconv(const std::string& aviPath, Console& console, const KeyPoll* keys)
{
    ConversionJob job{};
    job.aviPath = aviPath;
    int status = 0;
    try {
        convert(job, console, keys);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    return closeJob(job, console, status);
}
