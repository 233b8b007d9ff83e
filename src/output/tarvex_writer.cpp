#include "output/tarvex_writer.h"

#include "platform/program_end.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

TarvexHeader tarvexHeaderFor(const AudioInfo& audio, const VideoInfo& video)
{
    return TarvexHeader{audio.samplesPerFrame, audio.period, audio.channels, video.height, video.width};
}

[[noreturn]] static void failToWrite(OutputFile& output, Console& console, int error)
{
    std::string line = "cannot write output file " + output.path + ": " + std::strerror(error);
    if (!output.errorStops) failWith(console, line);
    errorStop(console, error == ENOSPC || error == EDQUOT ? "Disk full" : line);
}

void openOutputFile(OutputFile& output, const std::string& path, Console& console, bool errorStops)
{
    output.path = path;
    output.committed = 0;
    output.errorStops = errorStops;
    output.file = std::fopen(path.c_str(), "wb");
    if (!output.file) failToWrite(output, console, errno);
    // Large enough that a whole frame record of 216 lines leaves in one or two writes.
    std::setvbuf(output.file, output.buffer, _IOFBF, sizeof output.buffer);
}

void writeOutputBytes(OutputFile& output, const std::uint8_t* bytes, std::size_t n)
{
    // A short write leaves the stream's error flag set; finishRecord sees it.
    std::fwrite(bytes, 1, n, output.file);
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

void finishRecord(OutputFile& output, Console& console)
{
    errno = 0;
    if (std::fflush(output.file) == 0 && !std::ferror(output.file)) {
        output.committed = ftello(output.file);
        return;
    }
    int error = errno ? errno : EIO;
    // Whatever part of the record reached the disk is taken back.
    [[maybe_unused]] int cut = ftruncate(fileno(output.file), output.committed);
    std::fclose(output.file);
    output.file = nullptr;
    failToWrite(output, console, error);
}

bool closeOutputFile(OutputFile& output, Console& console)
{
    if (!output.file) return true;
    bool closed = std::fclose(output.file) == 0;
    int error = errno;
    output.file = nullptr;
    if (!closed) printLine(console, "cannot write output file " + output.path + ": " + std::strerror(error));
    return closed;
}
