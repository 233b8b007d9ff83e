#include "format/tarvex_format.h"

#include <algorithm>
#include <cstring>

std::int16_t samplesPerFrameFor(std::int16_t sampleRate, std::int16_t frameRate)
{
    if (frameRate == 0) return 0;
    std::int32_t quotient = sampleRate / frameRate;
    if ((sampleRate % frameRate != 0) && ((sampleRate < 0) != (frameRate < 0))) --quotient;  // toward minus infinity
    return static_cast<std::int16_t>(quotient & 0x7FFE);  // even, and bits 1 to 14 only
}

std::int16_t periodFor(std::int16_t sampleRate)
{
    if (sampleRate == 0) return -32768;
    std::int32_t period = colourClockHz / sampleRate;
    if (colourClockHz % sampleRate != 0 && sampleRate < 0) --period;
    return period < -32768 || period > 32767 ? std::int16_t{-32768} : static_cast<std::int16_t>(period);
}

TarvexHeader tarvexHeaderFor(std::int16_t sampleRate, std::int16_t channels, std::int16_t frameRate,
                             std::int16_t height)
{
    return TarvexHeader{samplesPerFrameFor(sampleRate, frameRate), periodFor(sampleRate), channels, height,
                        tarvexWidth};
}

void signSamples(const std::uint8_t* bytes, int samplesPerFrame, bool twoBlocks, std::int8_t* left,
                 std::int8_t* right)
{
    int n = samplesPerFrame;
    if (!twoBlocks) {
        for (int i = 0; i < n; ++i) left[i] = static_cast<std::int8_t>(bytes[i] ^ 0x80);
        return;
    }
    for (int i = 0; i < n; ++i) {
        left[i] = static_cast<std::int8_t>(bytes[2 * i] ^ 0x80);
        right[i] = static_cast<std::int8_t>(bytes[2 * i + 1] ^ 0x80);
    }
}

static void putBigEndian16(std::uint8_t* at, std::int16_t value)
{
    auto bits = static_cast<std::uint16_t>(value);
    at[0] = static_cast<std::uint8_t>(bits >> 8);
    at[1] = static_cast<std::uint8_t>(bits & 0xFF);
}

static std::int16_t bigEndian16(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] << 8 | at[1]));
}

FileHeader encodeTarvexHeader(const TarvexHeader& header)
{
    FileHeader bytes{};
    std::memcpy(&bytes[headerOffset::magic], tarvexMagic, sizeof tarvexMagic);
    putBigEndian16(&bytes[headerOffset::samplesPerFrame], header.samplesPerFrame);
    putBigEndian16(&bytes[headerOffset::period], header.period);
    putBigEndian16(&bytes[headerOffset::channels], header.channels);
    putBigEndian16(&bytes[headerOffset::height], header.height);
    putBigEndian16(&bytes[headerOffset::width], header.width);
    return bytes;
}

static bool magicMatches(const std::uint8_t* bytes, std::int64_t available)
{
    auto n = static_cast<std::size_t>(std::min<std::int64_t>(available, sizeof tarvexMagic));
    return std::memcmp(bytes + headerOffset::magic, tarvexMagic, n) == 0;
}

TarvexHeader headerFields(const std::uint8_t* bytes)
{
    return TarvexHeader{bigEndian16(bytes + headerOffset::samplesPerFrame), bigEndian16(bytes + headerOffset::period),
                        bigEndian16(bytes + headerOffset::channels), bigEndian16(bytes + headerOffset::height),
                        bigEndian16(bytes + headerOffset::width)};
}

HeaderProblem decodeTarvexHeader(const std::uint8_t* bytes, std::int64_t available, TarvexHeader& header)
{
    header = TarvexHeader{};
    if (available <= 0) return HeaderProblem::emptyFile;
    // A short file that does not even start like a Tarvex file is named as such.
    if (!magicMatches(bytes, available)) return HeaderProblem::noMagic;
    if (available < fileHeaderBytes) return HeaderProblem::cutHeader;
    header = headerFields(bytes);
    if (header.width != tarvexWidth) return HeaderProblem::badWidth;
    if (header.height > maxPictureRows) return HeaderProblem::badHeight;
    if (header.samplesPerFrame < 0 || header.samplesPerFrame > maxSamplesPerFrame)
        return HeaderProblem::badSamplesPerFrame;
    if (recordBytes(header) == 0) return HeaderProblem::emptyRecords;
    return HeaderProblem::none;
}

std::string headerProblemText(HeaderProblem problem, const TarvexHeader& header, std::int64_t fileBytes)
{
    const std::string magic(tarvexMagic, sizeof tarvexMagic);
    switch (problem) {
    case HeaderProblem::none: return "";
    case HeaderProblem::emptyFile: return "the file is empty";
    case HeaderProblem::cutHeader:
        return "the file ends inside its header (" + std::to_string(fileBytes) + " of " +
               std::to_string(fileHeaderBytes) + " bytes)";
    case HeaderProblem::noMagic: return "not a Tarvex file: it does not begin with \"" + magic + "\"";
    case HeaderProblem::badWidth:
        return "width " + std::to_string(header.width) + ": a Tarvex picture is " + std::to_string(tarvexWidth) +
               " pixels wide";
    case HeaderProblem::badHeight:
        return "height " + std::to_string(header.height) + ": a Tarvex picture has at most " +
               std::to_string(maxPictureRows) + " lines";
    case HeaderProblem::badSamplesPerFrame:
        return "samples per frame " + std::to_string(header.samplesPerFrame) + ": must be 0 to " +
               std::to_string(maxSamplesPerFrame);
    case HeaderProblem::emptyRecords:
        return "height " + std::to_string(header.height) + " and 0 samples per frame: the frame records hold nothing";
    }
    return "";
}

RecordLayout recordLayout(const TarvexHeader& header, std::int64_t fileBytes)
{
    std::int64_t size = recordBytes(header);
    std::int64_t behindHeader = std::max<std::int64_t>(fileBytes - fileHeaderBytes, 0);
    std::int64_t whole = size > 0 ? behindHeader / size : 0;
    std::int64_t cutOffset = fileHeaderBytes + whole * size;
    return RecordLayout{size, whole, cutOffset, fileBytes > cutOffset ? fileBytes - cutOffset : 0};
}
