#include "encoder/colour_reduction.h"

#include "encoder/byte_order.h"
#include "encoder/cpu_choice.h"

#include <cstring>

// A 5-bit value v becomes v >> 1, or on a raising square min(15, (v + 1) >> 1).
static std::uint8_t reduceComponent(unsigned fiveBits, bool raise)
{
    unsigned value = (fiveBits >> 1) + (raise ? fiveBits & 1 : 0);
    return static_cast<std::uint8_t>(value - (value >> 4));  // 16, from 31 raised, stays 15
}

void reduceRow(const std::uint8_t* row, std::int16_t y, bool dither, ComponentRow& out)
{
    for (int x = 0; x < rowPixels; ++x) {
        unsigned word = pixelWord(row, x);
        bool raise = dither && ((x + y) & 1) == 1;  // the raising squares
        out.red[x] = reduceComponent(word >> 10 & 31, raise);
        out.green[x] = reduceComponent(word >> 5 & 31, raise);
        out.blue[x] = reduceComponent(word & 31, raise);
    }
}

namespace {

// The lowest bit of each 5-bit lane, which the reduction drops, and the
// four bits above it, which it keeps.
constexpr std::uint16_t droppedBits = 0x0421;
constexpr std::uint16_t keptBits = 0x3DEF;

// The dropped bits that a row raises, column by column: on a row of even y
// the odd columns, on a row of odd y the even ones; none without dithering.
struct RaisingSquares {
    std::uint16_t rows[3][rowPixels];  // even y, odd y, no dithering
};

constexpr RaisingSquares makeRaisingSquares()
{
    RaisingSquares squares{};
    for (int x = 0; x < rowPixels; ++x) {
        squares.rows[0][x] = x & 1 ? droppedBits : 0;
        squares.rows[1][x] = x & 1 ? 0 : droppedBits;
    }
    return squares;
}

constexpr RaisingSquares raisingSquares = makeRaisingSquares();

// All three components at once, in the word's own lanes: the kept bits
// shifted down, plus the dropped bit where the square raises; a lane of 16
// has its bit 4 set, which takes the one back. No lane carries into the next.
// The lanes never share memory with the row (__restrict says so), which
// lets the compiler work the row as vectors, as wide as the form's target.
[[gnu::always_inline]] inline void reduceWords(const std::uint8_t* __restrict row, std::int16_t y, bool dither,
                                               LaneRow& __restrict out)
{
    const std::uint16_t* raise = raisingSquares.rows[dither ? y & 1 : 2];
    for (int x = 0; x < rowPixels; ++x) {
        std::uint16_t loaded;
        std::memcpy(&loaded, row + 2 * x, sizeof loaded);
        std::uint16_t word = fromLittleEndian(loaded);
        auto value = static_cast<std::uint16_t>((word >> 1 & keptBits) + (word & raise[x]));
        out.lanes[x] = static_cast<std::uint16_t>(value - (value >> 4 & droppedBits));
    }
}

}  // namespace

void reduceRowLanesPortable(const std::uint8_t* row, std::int16_t y, bool dither, LaneRow& out)
{
    reduceWords(row, y, dither, out);
}

#ifdef TARV_AVX2_FORMS
__attribute__((target("avx2"))) void reduceRowLanesAvx2(const std::uint8_t* row, std::int16_t y, bool dither,
                                                        LaneRow& out)
{
    reduceWords(row, y, dither, out);
}
#else
void reduceRowLanesAvx2(const std::uint8_t* row, std::int16_t y, bool dither, LaneRow& out)
{
    reduceWords(row, y, dither, out);
}
#endif

void reduceRowLanes(const std::uint8_t* row, std::int16_t y, bool dither, LaneRow& out)
{
    fastestForm(reduceRowLanesAvx2, reduceRowLanesPortable)(row, y, dither, out);
}
