#include "encoder/colour_reduction.h"

#include <array>
#include <bit>
#include <cstring>

// A 5-bit value v becomes v >> 1, or on a raising square min(15, (v + 1) >> 1).
// The row is worked on with the same operations for every column, on
// bytes, which the compiler turns into vector code of 16 columns a step.
static std::uint8_t reduceComponent(std::uint8_t fiveBits, std::uint8_t raise)
{
    auto value = static_cast<std::uint8_t>((fiveBits >> 1) + (fiveBits & raise));
    return static_cast<std::uint8_t>(value - (value >> 4));  // 16, from 31 raised, stays 15
}

// x & 1 for every column, loaded as vectors like the row.
static constexpr auto columnParity = [] {
    std::array<std::uint8_t, rowPixels> parity{};
    for (int x = 0; x < rowPixels; ++x) parity[x] = static_cast<std::uint8_t>(x & 1);
    return parity;
}();

void reduceRow(const std::uint8_t* row, std::int16_t y, bool dither, ComponentRow& out)
{
    static_assert(std::endian::native == std::endian::little, "pixel words are stored little-endian");
    std::uint16_t words[rowPixels];
    std::memcpy(words, row, sizeof words);
    // Raising squares are those where y + x is odd.
    auto rowParity = static_cast<std::uint8_t>(y & 1), ditherMask = static_cast<std::uint8_t>(dither ? 1 : 0);
    for (int x = 0; x < rowPixels; ++x) {
        std::uint16_t word = words[x];
        auto raise = static_cast<std::uint8_t>((columnParity[x] ^ rowParity) & ditherMask);
        out.red[x] = reduceComponent(static_cast<std::uint8_t>(word >> 10 & 31), raise);
        out.green[x] = reduceComponent(static_cast<std::uint8_t>(word >> 5 & 31), raise);
        out.blue[x] = reduceComponent(static_cast<std::uint8_t>(word & 31), raise);
    }
}
