#include "format/tarvex_decoder.h"

#include "format/tarvex_picture.h"

#include <cmath>
#include <cstring>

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

std::string beyondStockAmiga(const TarvexHeader& header)
{
    if (header.samplesPerFrame <= 0 || header.period >= shortestStockPeriod) return "";
    return "Paula plays periods from " + std::to_string(shortestStockPeriod) + " up, not " +
           std::to_string(header.period) + " (" + std::to_string(highestStockRate) + " Hz at most)";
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
    for (int y = 0; y < pictureRows(header); ++y) {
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
