#include "encoder/alternating_rounding.h"

#include "encoder/byte_order.h"
#include "encoder/cpu_choice.h"

#include <cstring>

#ifdef TARV_AVX2_FORMS
#include <immintrin.h>
#endif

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
[[gnu::always_inline]] inline Words prefixXor(Words lanes)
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
[[gnu::always_inline]] inline Words roundEight(Words words, Words& toggles)
{
    Words dropped = words & droppedBits;
    Words within = prefixXor(dropped);
    Words after = within ^ toggles;
    toggles ^= __builtin_shufflevector(within, within, 7, 7, 7, 7, 7, 7, 7, 7);
    // Raised where the toggle has just become 1; 16, from 15 raised, stays 15.
    Words value = (words >> 1 & keptBits) + (dropped & after);
    return value - (value >> 4 & droppedBits);
}

// The row eight pixels a step, the toggles carried from step to step.
[[gnu::always_inline]] inline void roundRow(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out)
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

}  // namespace

void reduceRowAlternatingPortable(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out)
{
    roundRow(row, toggles, out);
}

#ifdef TARV_AVX2_FORMS

// Sixteen pixels a step: the processor shifts each 16 bytes on its own, so
// the prefix XOR is taken in both halves at once, and the first half's
// total then goes into the second half.
__attribute__((target("avx2"))) void reduceRowAlternatingAvx2(const std::uint8_t* row, RoundingToggles& toggles,
                                                              LaneRow& out)
{
    const __m256i dropped = _mm256_set1_epi16(static_cast<short>(droppedBits));
    const __m256i kept = _mm256_set1_epi16(static_cast<short>(keptBits));
    const __m256i lastOfEach = _mm256_set1_epi16(0x0F0E);  // bytes 14 and 15 of each half
    __m256i running = _mm256_set1_epi16(static_cast<short>(toggles.red << 10 | toggles.green << 5 | toggles.blue));
    for (int x = 0; x < rowPixels; x += 16) {
        __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 2 * x));  // x86: little-endian
        __m256i bits = _mm256_and_si256(words, dropped);
        __m256i within = _mm256_xor_si256(bits, _mm256_slli_si256(bits, 2));
        within = _mm256_xor_si256(within, _mm256_slli_si256(within, 4));
        within = _mm256_xor_si256(within, _mm256_slli_si256(within, 8));
        __m256i lasts = _mm256_shuffle_epi8(within, lastOfEach);  // each half's total in all its lanes
        within = _mm256_xor_si256(within, _mm256_permute2x128_si256(lasts, lasts, 0x08));
        __m256i after = _mm256_xor_si256(within, running);
        lasts = _mm256_shuffle_epi8(within, lastOfEach);
        running = _mm256_xor_si256(running, _mm256_permute2x128_si256(lasts, lasts, 0x11));
        __m256i value = _mm256_add_epi16(_mm256_and_si256(_mm256_srli_epi16(words, 1), kept), _mm256_and_si256(bits, after));
        value = _mm256_sub_epi16(value, _mm256_and_si256(_mm256_srli_epi16(value, 4), dropped));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.lanes + x), value);
    }
    auto toggle = static_cast<unsigned>(_mm256_extract_epi16(running, 0));
    toggles = RoundingToggles{static_cast<std::uint8_t>(toggle & 1), static_cast<std::uint8_t>(toggle >> 5 & 1),
                              static_cast<std::uint8_t>(toggle >> 10 & 1)};
}

#else

void reduceRowAlternatingAvx2(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out)
{
    roundRow(row, toggles, out);
}

#endif

void reduceRowAlternating(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out)
{
    fastestForm(reduceRowAlternatingAvx2, reduceRowAlternatingPortable)(row, toggles, out);
}
