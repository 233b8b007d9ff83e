#pragma once
// The steps of the console dialog that both revisions share.

#include "driver/conversion_job.h"
#include "platform/console.h"

#include <string_view>

// The empty line, the title, the supported-format line and another empty line.
void printBanner(Console& console, std::string_view title);

// "input file: " and the path, then the AVI header with its values.
void openMovie(ConversionJob& job, Console& console);

// "n" or "N", alone after the item rules, is the one answer that says no.
bool isNo(const Answer& answer);

// "Is this correct (y/n) ": no ends the run (status 0).
void confirmMovie(Console& console);

// The WAV question until a RIFF file is named, then its header values.
void askForAudio(ConversionJob& job, Console& console, bool stopOnUnusablePath);

// "output file ": refuses an input file as the output, then opens it emptied.
void askForOutput(ConversionJob& job, Console& console);
