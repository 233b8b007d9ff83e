#include "output/tarvex_writer.h"

void writePlaneRow(OutputFile& output, const PlaneRow& row) { writeOutputBytes(output, row.bytes, planeRowBytes); }

void writeAudioBlock(OutputFile& output, const AudioBlock& block, int samples)
{
    writeOutputBytes(output, reinterpret_cast<const std::uint8_t*>(block.samples), static_cast<std::size_t>(samples));
}

void writeFileHeader(OutputFile& output, const TarvexHeader& header)
{
    FileHeader bytes = encodeTarvexHeader(header);
    writeOutputBytes(output, bytes.data(), bytes.size());
    finishRecord(output);
}
