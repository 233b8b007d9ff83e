#include "dialog/dialog.h"

#include "platform/program_end.h"

void printBanner(Console& console, std::string_view title)
{
    printEmptyLine(console);
    printLine(console, title);
    printLine(console, "Only uncompressed 15-bit RGB videos are supported.");
    printEmptyLine(console);
}

std::string joinArguments(int argc, char** argv)
{
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    return joined;
}

void printInputFile(const ConversionJob& job, Console& console)
{
    printText(console, "input file: ");
    printLine(console, job.aviPath);
    printEmptyLine(console);
}

static void printValueLine(DialogConsole& console, const char* label, std::int32_t value)
{
    printText(console, label);
    printNumber(console, value);
    printEmptyLine(console);
}

// A main header's lines up to the value that failed, if one did.
static void printMainHeader(DialogConsole& console, const MainHeader& main, AviFailureKind failure)
{
    if (failure == AviFailureKind::unusableFrameRate) {
        printLine(console, "FPS: ");
        return;
    }
    printValueLine(console, "FPS: ", main.frameRate);
    printValueLine(console, "Frames: ", main.frameCount);
    printValueLine(console, "Horizontal Resolution: ", main.width);
    if (failure == AviFailureKind::unsupportedWidth) return;
    printValueLine(console, "Vertical Resolution: ", main.height);
}

// Only 24 and 16 bits are named; any other depth leaves the line open.
static void printBitDepth(Console& console, std::int16_t bitDepth)
{
    printText(console, "bit depth: ");
    if (bitDepth == 24) printLine(console, "24");
    if (bitDepth == 16) printLine(console, "15/16");
}

void readMovieHeader(ConversionJob& job, DialogConsole& console, const std::string& fileName)
{
    openForReading(job.avi, fileName);
    AviHeader header = readAviHeader(job.avi);
    for (std::size_t i = 0; i < header.mainHeaders.size(); ++i) {
        bool last = i + 1 == header.mainHeaders.size();
        printMainHeader(console, header.mainHeaders[i], last ? header.failure.kind : AviFailureKind::none);
    }
    if (header.formatRead) printBitDepth(console, header.video.bitDepth);
    if (header.failure.kind != AviFailureKind::none) failWith(console, header.failure.text);
    job.video = header.video;
}

void openMovie(ConversionJob& job, DialogConsole& console)
{
    printInputFile(job, console);
    readMovieHeader(job, console, job.aviPath);
}

bool isNo(const Answer& answer) { return answer.item == "n" || answer.item == "N"; }

void confirmMovie(DialogConsole& console)
{
    printText(console, "Is this correct (y/n) ");
    if (isNo(readAnswer(console))) endProgram(0);
}

// Asks until a WAV is named whose header can be read.
static AudioInfo openAudioFile(ConversionJob& job, DialogConsole& console)
{
    for (;;) {
        printLine(console, "audio file (must be 8-bit uncompressed WAV)");
        Answer answer = readAnswer(console);
        job.wavPath = answer.item;
        if (console.rules.errorStops) stopOnPathProblem(console, job.wavPath);
        openForReading(job.wav, job.wavPath);
        WavHeader header = readWavHeader(job.wav, job.video.frameRate);
        if (header.failure.kind == WavFailureKind::none) return header.audio;
        printLine(console, header.failure.text);
        closeFile(job.wav);
        if (answer.endOfInput) failWith(console, "no more answers: the audio file question cannot be answered");
    }
}

void askForAudio(ConversionJob& job, DialogConsole& console)
{
    job.audio = openAudioFile(job, console);
    printValueLine(console, "samplerate: ", job.audio.sampleRate);
    printValueLine(console, "channels: ", job.audio.channels);
}

void askForOutput(ConversionJob& job, DialogConsole& console)
{
    printText(console, "output file ");
    job.outputPath = readAnswer(console).item;
    if (console.rules.errorStops) stopOnPathProblem(console, job.outputPath);
    if (sameFile(job.outputPath, job.avi) || sameFile(job.outputPath, job.wav))
        failWith(console, "output file is the same as an input file: " + job.outputPath);
    openOutputFile(job.output, job.outputPath);
}
