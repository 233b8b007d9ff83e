#pragma once
// The Tarvex file (format/tarvex_format.h), written front to back in one
// pass: the header, then one whole frame record after another. A record
// that does not reach the file whole is cut back, so the file never ends
// inside one.

#include "format/tarvex_format.h"
#include "format/tarvex_picture.h"
#include "output/output_file.h"

#include <cstdint>

void writeFileHeader(OutputFile& output, const TarvexHeader& header);
void writePlaneRow(OutputFile& output, const PlaneRow& row);
void writeAudioBlock(OutputFile& output, const AudioBlock& block, int samples);
