#pragma once
// The picture of a Tarvex record as the Amiga shows it: HAM6 in lores, 320
// pixels a row, at most 216 rows, each row six 40-byte bitplanes, plane 0
// (bit 0 of the code) first, the leftmost pixel in the top bit of each byte.
// A code's bits 5-4 say what it does and bits 3-0 carry its value; the 16
// base colours are fixed, files do not carry them.

#include <cstdint>

inline constexpr int rowPixels = 320;
inline constexpr int planeCount = 6;
inline constexpr int planeBytes = rowPixels / 8;
inline constexpr int planeRowBytes = planeCount * planeBytes;  // 240
inline constexpr int maxPictureRows = 216;

struct Rgb4 {
    std::uint8_t red, green, blue;  // 0 to 15 each
    friend bool operator==(const Rgb4&, const Rgb4&) = default;
};

// HAM6 codes:                                      00xxxx  base colour xxxx
inline constexpr std::uint8_t hamSetBlue = 0x10;    // 01xxxx  blue = xxxx
inline constexpr std::uint8_t hamSetRed = 0x20;     // 10xxxx  red = xxxx
inline constexpr std::uint8_t hamSetGreen = 0x30;   // 11xxxx  green = xxxx

using HamCode = std::uint8_t;

struct CodeRow {
    HamCode code[rowPixels];
};

// One row's six bitplanes, in the order above.
struct PlaneRow {
    std::uint8_t bytes[planeRowBytes];
};

// The base colours: bit 3 of the index picks the half (0/10 or 5/15), bits
// 2, 1, 0 raise red, green, blue.
inline constexpr Rgb4 BasePalette[16] = {
    {0, 0, 0},   {0, 0, 10},  {0, 10, 0},  {0, 10, 10},  {10, 0, 0},  {10, 0, 10},  {10, 10, 0},  {10, 10, 10},
    {5, 5, 5},   {5, 5, 15},  {5, 15, 5},  {5, 15, 15},  {15, 5, 5},  {15, 5, 15},  {15, 15, 5},  {15, 15, 15},
};
