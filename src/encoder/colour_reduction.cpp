#include "encoder/colour_reduction.h"

#include <bit>
#include <cstring>

// A 5-bit value v becomes v >> 1, or on a raising square min(15, (v + 1) >> 1).
// The row is worked on whole 16-bit words with the same operations for
// every column, which the compiler turns into vector code.
static std::uint8_t reduceComponent(unsigned fiveBits, unsigned raise)
{
    unsigned value = (fiveBits >> 1) + (fiveBits & raise);
    return static_cast<std::uint8_t>(value - (value >> 4));  // 16, from 31 raised, stays 15
}

void reduceRow(const std::uint8_t* row, std::int16_t y, bool dither, ComponentRow& out)
{
    static_assert(std::endian::native == std::endian::little, "pixel words are stored little-endian");
    std::uint16_t words[rowPixels];
    std::memcpy(words, row, sizeof words);
    // Raising squares are those where y + x is odd.
    unsigned evenColumns = dither ? static_cast<unsigned>(y) & 1 : 0, oddColumns = dither ? evenColumns ^ 1 : 0;
    for (int x = 0; x < rowPixels; ++x) {
        unsigned word = words[x];
        unsigned raise = x & 1 ? oddColumns : evenColumns;
        out.red[x] = reduceComponent(word >> 10 & 31, raise);
        out.green[x] = reduceComponent(word >> 5 & 31, raise);
        out.blue[x] = reduceComponent(word & 31, raise);
    }
}
