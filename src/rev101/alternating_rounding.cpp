#include "rev101/alternating_rounding.h"

#include "encoder/colour_reduction.h"

static std::uint8_t roundAlternating(std::uint8_t truncated, unsigned droppedBit, std::uint8_t& toggle)
{
    if (droppedBit == 0) return truncated;
    toggle ^= 1;  // flips even where 15 cannot be raised
    return toggle == 1 && truncated < 15 ? static_cast<std::uint8_t>(truncated + 1) : truncated;
}

void reduceRowAlternating(const std::uint8_t* row, RoundingToggles& toggles, ComponentRow& out)
{
    for (int x = 0; x < rowPixels; ++x) {
        std::uint16_t word = pixelWord(row, x);
        Rgb4 truncated = truncatedComponents(word);
        out.blue[x] = roundAlternating(truncated.blue, word & 1, toggles.blue);
        out.green[x] = roundAlternating(truncated.green, word >> 5 & 1, toggles.green);
        out.red[x] = roundAlternating(truncated.red, word >> 10 & 1, toggles.red);
    }
}
