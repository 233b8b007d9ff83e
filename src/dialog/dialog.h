#pragma once
// The steps of the console dialog that both revisions share.

#include "dialog/conversion_job.h"
#include "platform/console.h"

#include <string>
#include <string_view>

// The empty line, the title, the supported-format line and another empty line.
void printBanner(Console& console, std::string_view title);

// Program arguments after the program's name, joined with single spaces.
std::string joinArguments(int argc, char** argv);

// "input file: " and the path, then an empty line.
void printInputFile(const ConversionJob& job, Console& console);

// Opens the AVI under fileName and reads its header with its values.
void readMovieHeader(ConversionJob& job, Console& console, const std::string& fileName);

// "input file: " and the path, then the AVI header with its values.
void openMovie(ConversionJob& job, Console& console);

// "n" or "N", alone after the item rules, is the one answer that says no.
bool isNo(const Answer& answer);

// "Is this correct (y/n) ": no ends the run (status 0).
void confirmMovie(Console& console);

// The WAV question until a RIFF file is named, then its header values.
void askForAudio(ConversionJob& job, Console& console, bool stopOnUnusablePath);

// "output file ": refuses an input file as the output, then opens it emptied.
// With errorStops (revision 1.01) a path that cannot name a file and every
// failure of the output come to the platform's error stop.
void askForOutput(ConversionJob& job, Console& console, bool errorStops);
