#pragma once
// The Tarvex file, the one place that says what it is. A player reads it
// front to back and does no decoding work beyond copying:
//
//   offset 0   "TRVX"
//          4   samples per frame S   16-bit big-endian, even, 0 to 32766
//          6   Paula period          16-bit big-endian, signed
//          8   channels              16-bit big-endian (2: two audio blocks, k = 2; anything else k = 1)
//         10   height H              16-bit big-endian, at most 216; 0 or less: no picture rows
//         12   width                 16-bit big-endian, always 320
//         14   frame records, each of 240 * max(H, 0) + S * k bytes:
//              the plane rows (top row first, six 40-byte bitplanes each),
//              S signed 8-bit left samples, and S right samples when k = 2.
//
// There is no frame count, index or trailer: the records end with the file.
// The converters write these bytes and the decoder reads them with the same
// functions below, so both agree on every header.

#include "format/tarvex_picture.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr char tarvexMagic[4] = {'T', 'R', 'V', 'X'};
inline constexpr int fileHeaderBytes = 14;

// Where each field of the header stands.
namespace headerOffset {
inline constexpr int magic = 0;
inline constexpr int samplesPerFrame = 4;
inline constexpr int period = 6;
inline constexpr int channels = 8;
inline constexpr int height = 10;
inline constexpr int width = 12;
}  // namespace headerOffset

inline constexpr int tarvexWidth = rowPixels;
inline constexpr int maxSamplesPerFrame = 32766;

struct TarvexHeader {
    std::int16_t samplesPerFrame;
    std::int16_t period;
    std::int16_t channels;  // 2: two audio blocks per record; anything else one
    std::int16_t height;    // 0 or less: the records hold no picture rows
    std::int16_t width;
    friend bool operator==(const TarvexHeader&, const TarvexHeader&) = default;
};

using FileHeader = std::array<std::uint8_t, fileHeaderBytes>;

// The sound's two header values. Paula plays a sample every `period` ticks of
// the NTSC colour clock; a record holds the samples of one frame's time,
// rounded down to an even count (the player moves words).
inline constexpr std::int32_t colourClockHz = 3579545;
// Paula on a stock Amiga plays periods from 124 up, sample rates up to 28867 Hz.
inline constexpr int shortestStockPeriod = 124;
inline constexpr std::int32_t highestStockRate = colourClockHz / shortestStockPeriod;
std::int16_t samplesPerFrameFor(std::int16_t sampleRate, std::int16_t frameRate);
std::int16_t periodFor(std::int16_t sampleRate);

// The header of a file of this sound and picture.
TarvexHeader tarvexHeaderFor(std::int16_t sampleRate, std::int16_t channels, std::int16_t frameRate,
                             std::int16_t height);

// One block of a record's sound.
struct AudioBlock {
    std::int8_t samples[maxSamplesPerFrame];
};

// One record's unsigned samples (interleaved left, right for two blocks) made
// signed into left and, for two blocks, right; each takes samplesPerFrame.
void signSamples(const std::uint8_t* bytes, int samplesPerFrame, bool twoBlocks, std::int8_t* left,
                 std::int8_t* right);

FileHeader encodeTarvexHeader(const TarvexHeader& header);

constexpr int pictureRows(const TarvexHeader& header) { return header.height > 0 ? header.height : 0; }
constexpr int audioBlockCount(const TarvexHeader& header) { return header.channels == 2 ? 2 : 1; }

constexpr std::int64_t pictureBytes(const TarvexHeader& header)
{
    return std::int64_t{planeRowBytes} * pictureRows(header);
}

constexpr std::int64_t recordBytes(const TarvexHeader& header)
{
    return pictureBytes(header) + std::int64_t{header.samplesPerFrame} * audioBlockCount(header);
}

// The largest record a header that passes the checks can give.
inline constexpr std::int64_t maxRecordBytes = recordBytes({maxSamplesPerFrame, 0, 2, maxPictureRows, tarvexWidth});

enum class HeaderProblem {
    none,
    emptyFile,
    cutHeader,           // fewer than 14 bytes
    noMagic,             // not "TRVX"
    badWidth,            // not 320
    badHeight,           // above 216
    badSamplesPerFrame,  // below 0 or above 32766
    emptyRecords,        // no picture rows and no samples: records of 0 bytes
};

// The five fields of a header's 14 bytes as they stand, checked for nothing.
TarvexHeader headerFields(const std::uint8_t* bytes);

// Reads the header from the first `available` bytes of a file (the whole
// file may be shorter than the header) and says what is wrong with it.
HeaderProblem decodeTarvexHeader(const std::uint8_t* bytes, std::int64_t available, TarvexHeader& header);

// The problem as one line, without the file's name.
std::string headerProblemText(HeaderProblem problem, const TarvexHeader& header, std::int64_t fileBytes);

// Where the records of a file of fileBytes bytes lie. A file that stops
// inside a record leaves cutBytes of it at cutOffset; only whole records count.
struct RecordLayout {
    std::int64_t recordBytes;
    std::int64_t wholeRecords;
    std::int64_t cutOffset;
    std::int64_t cutBytes;  // 0 when the file ends with a whole record
    friend bool operator==(const RecordLayout&, const RecordLayout&) = default;
};

RecordLayout recordLayout(const TarvexHeader& header, std::int64_t fileBytes);

// The start of record `frame` (0 = first).
inline std::int64_t recordOffset(const RecordLayout& layout, std::int64_t frame)
{
    return fileHeaderBytes + frame * layout.recordBytes;
}
