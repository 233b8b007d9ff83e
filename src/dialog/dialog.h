#pragma once
// The steps of the console dialog that both revisions share.

#include "dialog/conversion_job.h"
#include "dialog/dialog_console.h"

#include <string>
#include <string_view>

// The empty line, the title, the supported-format line and another empty line.
void printBanner(Console& console, std::string_view title);

// Program arguments after the program's name, joined with single spaces.
std::string joinArguments(int argc, char** argv);

// "input file: " and the path, then an empty line.
void printInputFile(const ConversionJob& job, Console& console);

// Opens the AVI under fileName and reads its header with its values.
void readMovieHeader(ConversionJob& job, DialogConsole& console, const std::string& fileName);

// "input file: " and the path, then the AVI header with its values.
void openMovie(ConversionJob& job, DialogConsole& console);

// "n" or "N", alone after the item rules, is the one answer that says no.
bool isNo(const Answer& answer);

// "Is this correct (y/n) ": no ends the run (status 0).
void confirmMovie(DialogConsole& console);

// The WAV question until a RIFF file is named, then its header values.
// With errorStops a path that cannot name a file is an error stop.
void askForAudio(ConversionJob& job, DialogConsole& console);

// "output file ": refuses an input file as the output, then opens it emptied
// (WriteFailure when it cannot). With errorStops a path that cannot name a
// file is an error stop.
void askForOutput(ConversionJob& job, DialogConsole& console);
