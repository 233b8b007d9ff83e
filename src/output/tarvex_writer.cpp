#include "output/tarvex_writer.h"

TarvexHeader tarvexHeaderFor(const AudioInfo& audio, const VideoInfo& video)
{
    return TarvexHeader{audio.samplesPerFrame, audio.period, audio.channels, video.height, video.width};
}

void writePlaneRow(OutputFile& output, const PlaneRow& row) { writeOutputBytes(output, row.bytes, planeRowBytes); }

void writeAudioBlock(OutputFile& output, const AudioBlock& block, int samples)
{
    writeOutputBytes(output, reinterpret_cast<const std::uint8_t*>(block.samples), static_cast<std::size_t>(samples));
}

void writeFileHeader(OutputFile& output, const TarvexHeader& header, Console& console)
{
    FileHeader bytes = encodeTarvexHeader(header);
    writeOutputBytes(output, bytes.data(), bytes.size());
    finishRecord(output, console);
}
