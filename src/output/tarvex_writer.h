#pragma once
// The Tarvex file (format/tarvex_format.h), written front to back in one
// pass: the header, then one whole frame record after another. A record
// that does not reach the file whole is cut back, so the file never ends
// inside one.

#include "audio/wav_reader.h"
#include "avi/avi_header.h"
#include "encoder/picture.h"
#include "format/tarvex_format.h"
#include "output/output_file.h"

#include <cstdint>

// The header of the file made from this movie and sound.
TarvexHeader tarvexHeaderFor(const AudioInfo& audio, const VideoInfo& video);

void writeFileHeader(OutputFile& output, const TarvexHeader& header, Console& console);
void writePlaneRow(OutputFile& output, const PlaneRow& row);
void writeAudioBlock(OutputFile& output, const AudioBlock& block, int samples);
