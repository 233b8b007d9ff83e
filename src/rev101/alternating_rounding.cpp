#include "rev101/alternating_rounding.h"

#include <bit>
#include <cstring>

namespace {

// The row's 5-bit components, one byte each.
struct FiveBitRow {
    std::uint8_t red[rowPixels];
    std::uint8_t green[rowPixels];
    std::uint8_t blue[rowPixels];
};

void splitComponents(const std::uint8_t* row, FiveBitRow& out)
{
    std::uint16_t words[rowPixels];
    std::memcpy(words, row, sizeof words);
    for (int x = 0; x < rowPixels; ++x) {
        out.red[x] = static_cast<std::uint8_t>(words[x] >> 10 & 31);
        out.green[x] = static_cast<std::uint8_t>(words[x] >> 5 & 31);
        out.blue[x] = static_cast<std::uint8_t>(words[x] & 31);
    }
}

constexpr std::uint64_t everyByte = 0x0101010101010101u;

// Eight pixels of one component, a byte each, the leftmost in the lowest
// byte. A pixel's toggle after it is the toggle before the eight XOR the
// dropped bits up to and including its own: the lowest bit of their sum,
// and the multiplication sums every byte with all bytes below it (eight
// at most, so no byte carries into the next). `before` holds the toggle in
// every byte and becomes the toggle after the eighth pixel.
std::uint64_t roundEight(std::uint64_t fiveBits, std::uint64_t& before)
{
    std::uint64_t dropped = fiveBits & everyByte;
    std::uint64_t after = (dropped * everyByte & everyByte) ^ before;
    before = (after >> 56) * everyByte;
    // Raised where the toggle has just become 1; 16, from 15 raised, stays 15.
    std::uint64_t value = (fiveBits >> 1 & 0x0F0F0F0F0F0F0F0Fu) + (dropped & after);
    return value - (value >> 4 & everyByte);
}

void roundComponentRow(const std::uint8_t (&fiveBits)[rowPixels], std::uint8_t& toggle, std::uint8_t (&out)[rowPixels])
{
    static_assert(std::endian::native == std::endian::little, "pixel 8k + j is byte j of the eight loaded");
    std::uint64_t before = toggle * everyByte;
    for (int x = 0; x < rowPixels; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, fiveBits + x, 8);
        eight = roundEight(eight, before);
        std::memcpy(out + x, &eight, 8);
    }
    toggle = static_cast<std::uint8_t>(before & 1);
}

}  // namespace

void reduceRowAlternating(const std::uint8_t* row, RoundingToggles& toggles, ComponentRow& out)
{
    FiveBitRow fiveBits;
    splitComponents(row, fiveBits);
    roundComponentRow(fiveBits.blue, toggles.blue, out.blue);
    roundComponentRow(fiveBits.green, toggles.green, out.green);
    roundComponentRow(fiveBits.red, toggles.red, out.red);
}
