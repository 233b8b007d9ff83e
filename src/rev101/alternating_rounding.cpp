#include "rev101/alternating_rounding.h"

#include "encoder/byte_order.h"

namespace {

// Four pixel words side by side in 16-bit lanes, the leftmost lowest. The
// dropped bits of blue, green and red sit at bits 0, 5 and 10 of a word, so
// the three components are rounded together, in the word's own lanes.
constexpr std::uint64_t everyLane = 0x0001000100010001u;
constexpr std::uint64_t droppedBits = 0x0421u * everyLane;
constexpr std::uint64_t valueBits = 0x3DEFu * everyLane;  // the 4-bit values, each 5-bit lane

// A component's toggle after a pixel is its toggle before the four XOR the
// dropped bits up to and including the pixel's own: the lowest bit of their
// sum, and the multiplication sums every lane with all lanes below it (four
// bits at most, in the three bits above each dropped bit, which are free).
// `before` holds the three toggles at the dropped bits' places and becomes
// the toggles after the fourth pixel. The result holds the 4-bit components
// in 5-bit lanes, red at bit 10, green at 5, blue at 0.
std::uint64_t roundFour(std::uint64_t words, std::uint64_t& before)
{
    std::uint64_t dropped = words & droppedBits;
    std::uint64_t within = dropped * everyLane & droppedBits;
    std::uint64_t after = within ^ before * everyLane;
    before ^= within >> 48;
    // Raised where the toggle has just become 1; 16, from 15 raised, stays 15.
    std::uint64_t value = (words >> 1 & valueBits) + (dropped & after);
    return value - (value >> 4 & droppedBits);
}

}  // namespace

void reduceRowAlternating(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out)
{
    std::uint64_t before = toggles.red << 10 | toggles.green << 5 | toggles.blue;
    for (int x = 0; x < rowPixels; x += 4) {
        std::uint64_t four = roundFour(loadLittleEndian64(row + 2 * x), before);
        for (int i = 0; i < 4; ++i) out.lanes[x + i] = static_cast<std::uint16_t>(four >> 16 * i);
    }
    toggles = RoundingToggles{static_cast<std::uint8_t>(before & 1), static_cast<std::uint8_t>(before >> 5 & 1),
                              static_cast<std::uint8_t>(before >> 10 & 1)};
}
