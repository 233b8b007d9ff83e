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

void readMovieHeader(ConversionJob& job, Console& console, const std::string& fileName)
{
    openForReading(job.avi, fileName);
    job.video = readAviHeader(job.avi, console);
}

void openMovie(ConversionJob& job, Console& console)
{
    printInputFile(job, console);
    readMovieHeader(job, console, job.aviPath);
}

bool isNo(const Answer& answer) { return answer.item == "n" || answer.item == "N"; }

void confirmMovie(Console& console)
{
    printText(console, "Is this correct (y/n) ");
    if (isNo(readAnswer(console))) endProgram(0);
}

void askForAudio(ConversionJob& job, Console& console, bool stopOnUnusablePath)
{
    openAudioFile(console, job.wav, job.wavPath, stopOnUnusablePath);
    job.audio = readWavHeader(job.wav, console, job.video.frameRate);
}

void askForOutput(ConversionJob& job, Console& console, bool errorStops)
{
    printText(console, "output file ");
    job.outputPath = readAnswer(console).item;
    if (errorStops) stopOnPathProblem(console, job.outputPath);
    if (sameFile(job.outputPath, job.avi) || sameFile(job.outputPath, job.wav))
        failWith(console, "output file is the same as an input file: " + job.outputPath);
    openOutputFile(job.output, job.outputPath, console, errorStops);
}
