#pragma once
// The Tarvex file (format/tarvex_format.h), written front to back in one
// pass: the header, then one whole frame record after another. A record
// that does not reach the file whole is cut back, so the file never ends
// inside one.

#include "audio/wav_reader.h"
#include "avi/avi_header.h"
#include "encoder/picture.h"
#include "format/tarvex_format.h"
#include "platform/byte_file.h"
#include "platform/console.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

// The header of the file made from this movie and sound.
TarvexHeader tarvexHeaderFor(const AudioInfo& audio, const VideoInfo& video);

struct OutputFile {
    std::FILE* file;
    char buffer[fileBufferBytes];  // the stream's while it is open
    std::string path;
    off_t committed;  // the end of the last whole record (or of the header)
    bool errorStops;  // revision 1.01: failures come to the platform's error stop
};

// Opens the file emptied, for writing from its first byte; a failure is
// reported with the system's reason and ends the run (status 1). With
// errorStops every failure of the file is an error stop instead, a write
// that the disk cannot take naming "Disk full".
void openOutputFile(OutputFile& output, const std::string& path, Console& console, bool errorStops);

void writeFileHeader(OutputFile& output, const TarvexHeader& header, Console& console);
void writePlaneRow(OutputFile& output, const PlaneRow& row);
void writeAudioBlock(OutputFile& output, const AudioBlock& block, int samples);
void writeOutputBytes(OutputFile& output, const std::uint8_t* bytes, std::size_t n);

// Ends a record: it reaches the file whole, or the file is cut back to the
// last whole record and the run ends with the reason.
void finishRecord(OutputFile& output, Console& console);

// Closes the file; false (after reporting) when its last bytes did not reach it.
bool closeOutputFile(OutputFile& output, Console& console);
