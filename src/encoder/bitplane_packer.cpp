#include "encoder/bitplane_packer.h"

#include "encoder/byte_order.h"
#include "encoder/cpu_choice.h"

#include <cstring>

#ifdef TARV_AVX2_FORMS
#include <immintrin.h>
#endif

// Gathers bit 0 of each of the eight bytes of v into one byte, byte 0 in
// the top bit: every bit 8i of v lands, through the multiplier's bit 63 - 9i,
// at bit 63 - i, and no two partial products meet or carry into the top byte.
static std::uint8_t gatherLowBits(std::uint64_t v)
{
    return static_cast<std::uint8_t>(((v & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
}

void packPlaneRowPortable(const CodeRow& codes, PlaneRow& out)
{
    for (int k = 0; k < planeBytes; ++k) {
        std::uint64_t eight = loadLittleEndian64(codes.code + 8 * k);  // pixel 8k + j in byte j
#pragma GCC unroll 6
        for (int p = 0; p < planeCount; ++p) out.bytes[planeBytes * p + k] = gatherLowBits(eight >> p);
    }
}

#ifdef TARV_AVX2_FORMS

// 32 pixels a step: each group of eight codes reversed, so that pixel 8k + j
// stands in byte 7 - j, and bit p of every code shifted to the top of its
// byte, whose top bits the processor gathers in one instruction, byte 0's
// lowest: four plane bytes in a little-endian word, as x86 stores it.
__attribute__((target("avx2"))) void packPlaneRowAvx2(const CodeRow& codes, PlaneRow& out)
{
    const __m256i reverseEights = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
                                                   3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    for (int x = 0; x < rowPixels; x += 32) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes.code + x));
        v = _mm256_shuffle_epi8(v, reverseEights);
#pragma GCC unroll 6
        for (int p = 0; p < planeCount; ++p) {
            auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(v, 7 - p)));
            std::memcpy(out.bytes + planeBytes * p + x / 8, &bits, sizeof bits);
        }
    }
}

#else

void packPlaneRowAvx2(const CodeRow& codes, PlaneRow& out) { packPlaneRowPortable(codes, out); }

#endif

void packPlaneRow(const CodeRow& codes, PlaneRow& out)
{
    fastestForm(packPlaneRowAvx2, packPlaneRowPortable)(codes, out);
}
