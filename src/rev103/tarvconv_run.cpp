#include "rev103/tarvconv_run.h"

#include "dialog/dialog.h"
#include "rev103/frame_loop.h"
#include "dialog/run_job.h"
#include "preview/preview_window.h"

#include <memory>

static void askForDithering(ConversionJob& job, DialogConsole& console)
{
    printText(console, "enable dithering (y/n) ");
    job.dither = !isNo(readAnswer(console));
}

// The frame loop's keys: the caller's own, else those typed into an open
// preview (the terminal then stays as it is), else single terminal keys.
static KeyPoll frameKeySource(const KeyPoll* keys, const PreviewWindow& preview, TerminalKeys& terminal,
                              Console& console)
{
    if (keys) return *keys;
    if (previewIsOpen(preview)) return KeyPoll{};
    startTerminalKeys(terminal, fileno(console.in));
    return terminalKeyPoll(terminal);
}

static void convert(ConversionJob& job, DialogConsole& console, const KeyPoll* keys)
{
    printBanner(console, "AVI to Tarvex converter V1.03");
    openMovie(job, console);
    confirmMovie(console);
    askForAudio(job, console);
    askForOutput(job, console);
    setUnfinishedOutput(job.outputPath.c_str(), job.output.made);
    askForDithering(job, console);
    writeFileHeader(job.output, tarvexHeaderOf(job));
    watchStopSignalsInConversion();

    // The window and the terminal are given back at every end, at once.
    auto preview = std::make_unique<PreviewWindow>();  // zeroed: black, closed
    openPreview(*preview, job.video.frameCount);
    TerminalKeys terminal;
    PreviewKeys frameKeys{preview.get(), frameKeySource(keys, *preview, terminal, console)};
    runFrames([&] { return runFrameLoop(job, previewKeyPoll(frameKeys), *preview); });
}

int runTarvconv(const std::string& aviPath, const Console& host, const KeyPoll* keys)
{
    DialogConsole console{host, DialogRules{}};
    return runJob(aviPath, console, [&](ConversionJob& job) { convert(job, console, keys); });
}
