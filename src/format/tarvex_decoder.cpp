#include "format/tarvex_decoder.h"

#include "encoder/ham_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static std::int16_t bigEndian16(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] << 8 | at[1]));
}

static bool magicMatches(const std::uint8_t* bytes, std::int64_t available)
{
    auto n = static_cast<std::size_t>(std::min<std::int64_t>(available, 4));
    return std::memcmp(bytes, "TRVX", n) == 0;
}

HeaderProblem decodeTarvexHeader(const std::uint8_t* bytes, std::int64_t available, TarvexHeader& header)
{
    header = TarvexHeader{};
    if (available <= 0) return HeaderProblem::emptyFile;
    // A short file that does not even start like a Tarvex file is named as such.
    if (!magicMatches(bytes, available)) return HeaderProblem::noMagic;
    if (available < fileHeaderBytes) return HeaderProblem::cutHeader;
    header = TarvexHeader{bigEndian16(bytes + 4), bigEndian16(bytes + 6), bigEndian16(bytes + 8),
                          bigEndian16(bytes + 10), bigEndian16(bytes + 12)};
    if (header.width != rowPixels) return HeaderProblem::badWidth;
    if (header.height < 0 || header.height > maxPictureRows) return HeaderProblem::badHeight;
    if (header.samplesPerFrame < 0 || header.samplesPerFrame > maxSamplesPerFrame)
        return HeaderProblem::badSamplesPerFrame;
    if (recordBytes(header) == 0) return HeaderProblem::emptyRecords;
    return HeaderProblem::none;
}

std::string headerProblemText(HeaderProblem problem, const TarvexHeader& header, std::int64_t fileBytes)
{
    switch (problem) {
    case HeaderProblem::none: return "";
    case HeaderProblem::emptyFile: return "the file is empty";
    case HeaderProblem::cutHeader:
        return "the file ends inside its header (" + std::to_string(fileBytes) + " of 14 bytes)";
    case HeaderProblem::noMagic: return "not a Tarvex file: it does not begin with \"TRVX\"";
    case HeaderProblem::badWidth:
        return "width " + std::to_string(header.width) + ": a Tarvex picture is 320 pixels wide";
    case HeaderProblem::badHeight:
        return "height " + std::to_string(header.height) + ": a Tarvex picture has 0 to 216 lines";
    case HeaderProblem::badSamplesPerFrame:
        return "samples per frame " + std::to_string(header.samplesPerFrame) + ": must be 0 to 32766";
    case HeaderProblem::emptyRecords: return "height 0 and 0 samples per frame: the frame records hold nothing";
    }
    return "";
}

int audioBlockCount(const TarvexHeader& header) { return header.channels == 2 ? 2 : 1; }

std::int64_t pictureBytes(const TarvexHeader& header)
{
    return std::int64_t{planeRowBytes} * std::max<std::int16_t>(header.height, 0);
}

std::int64_t recordBytes(const TarvexHeader& header)
{
    // The writer's own formula, so that both sides agree on every header.
    AudioInfo audio{};
    audio.channels = header.channels;
    audio.samplesPerFrame = header.samplesPerFrame;
    VideoInfo video{};
    video.height = header.height;
    return frameRecordBytes(audio, video);
}

RecordLayout recordLayout(const TarvexHeader& header, std::int64_t fileBytes)
{
    std::int64_t size = recordBytes(header);
    std::int64_t behindHeader = std::max<std::int64_t>(fileBytes - fileHeaderBytes, 0);
    std::int64_t whole = size > 0 ? behindHeader / size : 0;
    std::int64_t cutOffset = fileHeaderBytes + whole * size;
    return RecordLayout{size, whole, cutOffset, fileBytes > cutOffset ? fileBytes - cutOffset : 0};
}

PlaybackRate playbackRate(const TarvexHeader& header)
{
    PlaybackRate rate{0, 0, false};
    if (header.period <= 0) return rate;
    rate.sampleRate = static_cast<std::int32_t>(std::lround(static_cast<double>(colourClockHz) / header.period));
    if (header.samplesPerFrame <= 0) return rate;
    rate.framesPerSecond = static_cast<double>(rate.sampleRate) / header.samplesPerFrame;
    rate.usable = rate.framesPerSecond >= lowestFrameRate && rate.framesPerSecond <= highestFrameRate;
    return rate;
}

void unpackPlaneRow(const PlaneRow& row, CodeRow& codes)
{
    for (int x = 0; x < rowPixels; ++x) {
        unsigned code = 0;
        for (int p = 0; p < planeCount; ++p) code |= (row.bytes[planeBytes * p + x / 8] >> (7 - x % 8) & 1u) << p;
        codes.code[x] = static_cast<HamCode>(code);
    }
}

Rgb4 holdAndModify(HamCode code, Rgb4 left)
{
    auto value = static_cast<std::uint8_t>(code & 0x0F);
    switch (code & 0x30) {
    case hamSetBlue: left.blue = value; return left;
    case hamSetRed: left.red = value; return left;
    case hamSetGreen: left.green = value; return left;
    default: return BasePalette[value];
    }
}

void decodeHamRow(const CodeRow& codes, ColourRow& colours)
{
    Rgb4 shown{0, 0, 0};  // the border colour, black, stands left of column 0
    for (int x = 0; x < rowPixels; ++x) {
        shown = holdAndModify(codes.code[x], shown);
        colours.pixel[x] = shown;
    }
}

void decodePicture(const std::uint8_t* record, const TarvexHeader& header, DecodedPicture& picture)
{
    PlaneRow row;
    CodeRow codes;
    for (int y = 0; y < header.height; ++y) {
        std::memcpy(row.bytes, record + planeRowBytes * y, planeRowBytes);
        unpackPlaneRow(row, codes);
        decodeHamRow(codes, picture.rows[y]);
    }
}

void decodeSound(const std::uint8_t* record, const TarvexHeader& header, DecodedSound& sound)
{
    const std::uint8_t* left = record + pictureBytes(header);
    const std::uint8_t* right = left + header.samplesPerFrame;
    int blocks = audioBlockCount(header);
    for (int i = 0; i < header.samplesPerFrame; ++i) {
        sound.samples[blocks * i] = static_cast<std::int8_t>(left[i]);
        if (blocks == 2) sound.samples[2 * i + 1] = static_cast<std::int8_t>(right[i]);
    }
    sound.count = blocks * header.samplesPerFrame;
}
