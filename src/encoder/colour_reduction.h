#pragma once
#include "encoder/picture.h"

#include <array>

inline std::uint16_t pixelWord(const std::uint8_t* row, int x)
{
    return static_cast<std::uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
}

// An 8-bit component t to the nearest of the 32 levels of an RGB555 word,
// (31 t + 127) / 255: how 8-bit sources reach the converters' greedy coding.
inline constexpr auto fiveBitLevels = [] {
    std::array<std::uint8_t, 256> levels{};
    for (int t = 0; t < 256; ++t) levels[t] = static_cast<std::uint8_t>((t * 31 + 127) / 255);
    return levels;
}();

// Pixel x of a row of RGB555 words from its three 5-bit components.
inline void putPixelWord(std::uint8_t* words, int x, unsigned red, unsigned green, unsigned blue)
{
    unsigned word = red << 10 | green << 5 | blue;
    words[2 * x] = static_cast<std::uint8_t>(word);
    words[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
}

// The same from three 8-bit components, each to its nearest level.
inline void putQuantisedPixel(std::uint8_t* words, int x, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    putPixelWord(words, x, fiveBitLevels[red], fiveBitLevels[green], fiveBitLevels[blue]);
}

// One row of 320 pixel words (640 bytes, little-endian) to 4-bit components.
// With dithering, squares where y + x is odd round the dropped bit up, so a
// flat area between two 4-bit steps becomes an even checkerboard of both.
// Pixel by pixel: the plain form, which the tests hold the row passes to.
void reduceRow(const std::uint8_t* row, std::int16_t y, bool dither, ComponentRow& out);

// The same reduction as the frame loop makes it: the row's words in place,
// the components left in the lanes the coder takes.
void reduceRowLanes(const std::uint8_t* row, std::int16_t y, bool dither, LaneRow& out);

// The forms reduceRowLanes picks from, for the tests: the same loop
// compiled for every target's vectors and for AVX2's.
void reduceRowLanesPortable(const std::uint8_t* row, std::int16_t y, bool dither, LaneRow& out);
void reduceRowLanesAvx2(const std::uint8_t* row, std::int16_t y, bool dither, LaneRow& out);
