#pragma once
// The picture types of the encoder: one row on its way from RGB555 words to
// HAM6 codes to bitplanes, and the frame those rows are gathered in.

#include <cstdint>

inline constexpr int rowPixels = 320;
inline constexpr int rowInputBytes = 2 * rowPixels;  // RGB555 words, little-endian
inline constexpr int planeCount = 6;
inline constexpr int planeBytes = rowPixels / 8;
inline constexpr int planeRowBytes = planeCount * planeBytes;  // 240
inline constexpr int maxPictureRows = 216;

struct Rgb4 {
    std::uint8_t red, green, blue;  // 0 to 15 each
    friend bool operator==(const Rgb4&, const Rgb4&) = default;
};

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

// HAM6 codes, bits 5-4 say what the code does, bits 3-0 carry its value:
//                                                  00xxxx  base colour xxxx
inline constexpr std::uint8_t hamSetBlue = 0x10;    // 01xxxx  blue = xxxx
inline constexpr std::uint8_t hamSetRed = 0x20;     // 10xxxx  red = xxxx
inline constexpr std::uint8_t hamSetGreen = 0x30;   // 11xxxx  green = xxxx

using HamCode = std::uint8_t;

struct CodeRow {
    HamCode code[rowPixels];
};

// Six 40-byte bitplanes, plane 0 (bit 0 of the code) first, the leftmost
// pixel in the top bit of each byte.
struct PlaneRow {
    std::uint8_t bytes[planeRowBytes];
};

// Row y at byte 240 * y.
struct FrameImage {
    PlaneRow rows[maxPictureRows];
};
