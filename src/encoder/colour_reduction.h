#pragma once
#include "encoder/picture.h"

inline std::uint16_t pixelWord(const std::uint8_t* row, int x)
{
    return static_cast<std::uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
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
