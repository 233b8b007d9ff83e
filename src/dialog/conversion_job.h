#pragma once
// What the dialog gathers and the frame loop uses, for the whole run.

#include "audio/wav_reader.h"
#include "avi/avi_header.h"
#include "format/tarvex_format.h"
#include "output/tarvex_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"

#include <string>

struct ConversionJob {
    std::string aviPath;
    ByteFile avi;
    VideoInfo video;
    std::string wavPath;
    ByteFile wav;
    AudioInfo audio;
    std::string outputPath;
    OutputFile output;
    bool dither;
};

// The header of the file this movie and sound make.
inline TarvexHeader tarvexHeaderOf(const ConversionJob& job)
{
    return tarvexHeaderFor(job.audio.sampleRate, job.audio.channels, job.video.frameRate, job.video.height);
}

// Closes every open file; returns the status, turned into 1 (after the
// line "cannot write output file PATH: reason") when the output's last
// bytes could not be written.
int closeJob(ConversionJob& job, Console& console, int status);
