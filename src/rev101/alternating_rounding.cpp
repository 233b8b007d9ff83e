#include "rev101/alternating_rounding.h"

#include "encoder/byte_order.h"

#include <cstring>

namespace {

// Eight pixel words side by side in the lanes of a vector, the leftmost
// first. The dropped bits of blue, green and red sit at bits 0, 5 and 10 of
// a word, so the three components are rounded together, in the word's own
// lanes, and the result holds the 4-bit components in 5-bit lanes.
typedef std::uint16_t Words __attribute__((vector_size(16)));
constexpr std::uint16_t droppedBits = 0x0421;
constexpr std::uint16_t keptBits = 0x3DEF;  // the 4-bit values, each 5-bit lane

// Every lane XORed with all lanes before it: three steps of lanes moved up
// by 1, 2 and 4, zeros coming in behind.
Words prefixXor(Words lanes)
{
    const Words none{};
    lanes ^= __builtin_shufflevector(lanes, none, 8, 0, 1, 2, 3, 4, 5, 6);
    lanes ^= __builtin_shufflevector(lanes, none, 8, 9, 0, 1, 2, 3, 4, 5);
    return lanes ^ __builtin_shufflevector(lanes, none, 8, 9, 10, 11, 0, 1, 2, 3);
}

// A component's toggle after a pixel is its toggle before the eight XOR the
// dropped bits up to and including the pixel's own. `toggles` holds the
// three toggles at the dropped bits' places in every lane and becomes the
// toggles after the eighth pixel, through one XOR with what the eight flip:
// that is the one step that waits on the eight before.
Words roundEight(Words words, Words& toggles)
{
    Words dropped = words & droppedBits;
    Words within = prefixXor(dropped);
    Words after = within ^ toggles;
    toggles ^= __builtin_shufflevector(within, within, 7, 7, 7, 7, 7, 7, 7, 7);
    // Raised where the toggle has just become 1; 16, from 15 raised, stays 15.
    Words value = (words >> 1 & keptBits) + (dropped & after);
    return value - (value >> 4 & droppedBits);
}

}  // namespace

void reduceRowAlternating(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out)
{
    Words running = Words{} + static_cast<std::uint16_t>(toggles.red << 10 | toggles.green << 5 | toggles.blue);
    for (int x = 0; x < rowPixels; x += 8) {
        Words words;
        std::memcpy(&words, row + 2 * x, sizeof words);
        Words value = roundEight(fromLittleEndianLanes(words), running);
        std::memcpy(out.lanes + x, &value, sizeof value);
    }
    toggles = RoundingToggles{static_cast<std::uint8_t>(running[0] & 1), static_cast<std::uint8_t>(running[0] >> 5 & 1),
                              static_cast<std::uint8_t>(running[0] >> 10 & 1)};
}
