#pragma once
// The picture types of the encoder: one row on its way from RGB555 words to
// HAM6 codes to bitplanes, and the frame those rows are gathered in. The
// picture's own facts (its size, the codes, the planes) are the format's.

#include "format/tarvex_picture.h"

#include <cstdint>

inline constexpr int rowInputBytes = 2 * rowPixels;  // RGB555 words, little-endian

// One reduced row, component by component.
struct ComponentRow {
    std::uint8_t red[rowPixels];
    std::uint8_t green[rowPixels];
    std::uint8_t blue[rowPixels];
};

// One reduced row as the coder takes it: a pixel's three 4-bit components
// in the 5-bit lanes of a word, red at bit 10, green at 5, blue at 0, as the
// movie's RGB555 words hold their 5-bit ones.
struct LaneRow {
    std::uint16_t lanes[rowPixels];
};

// Row y at byte 240 * y.
struct FrameImage {
    PlaneRow rows[maxPictureRows];
};
