#include "encoder/bitplane_packer.h"

#include <bit>
#include <cstring>

// Gathers bit 0 of each of the eight bytes of v into one byte, byte 0 in
// the top bit: every bit 8i of v lands, through the multiplier's bit 63 - 9i,
// at bit 63 - i, and no two partial products meet or carry into the top byte.
static std::uint8_t gatherLowBits(std::uint64_t v)
{
    return static_cast<std::uint8_t>(((v & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
}

void packPlaneRow(const CodeRow& codes, PlaneRow& out)
{
    static_assert(std::endian::native == std::endian::little, "pixel 8k + j is byte j of the eight loaded");
    for (int k = 0; k < planeBytes; ++k) {
        std::uint64_t eight;
        std::memcpy(&eight, codes.code + 8 * k, 8);
#pragma GCC unroll 6
        for (int p = 0; p < planeCount; ++p) out.bytes[planeBytes * p + k] = gatherLowBits(eight >> p);
    }
}
