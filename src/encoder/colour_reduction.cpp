#include "encoder/colour_reduction.h"

// A 5-bit value v becomes v >> 1, or on a raising square min(15, (v + 1) >> 1).
static std::uint8_t reduceComponent(unsigned fiveBits, unsigned raise)
{
    unsigned value = (fiveBits >> 1) + (fiveBits & raise & 1);
    return static_cast<std::uint8_t>(value - (value >> 4));  // 16, from 31 raised, stays 15
}

void reduceRow(const std::uint8_t* row, std::int16_t y, bool dither, ComponentRow& out)
{
    for (int x = 0; x < rowPixels; ++x) {
        unsigned word = pixelWord(row, x);
        unsigned raise = dither ? static_cast<unsigned>(y + x) & 1 : 0;
        out.red[x] = reduceComponent(word >> 10 & 31, raise);
        out.green[x] = reduceComponent(word >> 5 & 31, raise);
        out.blue[x] = reduceComponent(word & 31, raise);
    }
}
