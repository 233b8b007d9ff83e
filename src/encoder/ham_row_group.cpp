// Vectors of sixteen lanes exist only inside the AVX2 form, which is
// compiled for AVX2 and inlines everything it runs: no call passes one, so
// the warning that such calls would differ without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "encoder/ham_row_group.h"

#include "encoder/cpu_choice.h"

#include <cstring>

namespace {

constexpr int groupRows = hamRowsTogether;
static_assert(groupRows == 16, "a group fills two 8 x 8 blocks, or one vector of sixteen lanes");

typedef std::uint32_t Pairs4 __attribute__((vector_size(16)));
typedef std::uint64_t Quads2 __attribute__((vector_size(16)));
typedef std::uint8_t Codes8 __attribute__((vector_size(8)));

template <class V>
[[gnu::always_inline]] inline V loadVector(const std::uint16_t* from)
{
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// An 8 x 8 block of lanes turned over, a[i] row i in, the result's k column
// k: lanes interleaved in pairs, then pairs of pairs, then halves. Every
// loop of a block is unrolled, so that the block stays in registers.
[[gnu::always_inline]] inline void transposeBlock(HamLanes8 (&a)[8])
{
    HamLanes8 b[8];
    #pragma GCC unroll 8
    for (int i = 0; i < 8; i += 2) {
        b[i] = __builtin_shufflevector(a[i], a[i + 1], 0, 8, 1, 9, 2, 10, 3, 11);
        b[i + 1] = __builtin_shufflevector(a[i], a[i + 1], 4, 12, 5, 13, 6, 14, 7, 15);
    }
    Pairs4 c[8];
    #pragma GCC unroll 8
    for (int i = 0; i < 2; ++i)
        #pragma GCC unroll 8
        for (int h = 0; h < 2; ++h) {
            auto lo = reinterpret_cast<Pairs4>(b[4 * i + h]), hi = reinterpret_cast<Pairs4>(b[4 * i + h + 2]);
            c[4 * i + 2 * h] = __builtin_shufflevector(lo, hi, 0, 4, 1, 5);
            c[4 * i + 2 * h + 1] = __builtin_shufflevector(lo, hi, 2, 6, 3, 7);
        }
    #pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        auto top = reinterpret_cast<Quads2>(c[k]), bottom = reinterpret_cast<Quads2>(c[k + 4]);
        a[2 * k] = reinterpret_cast<HamLanes8>(__builtin_shufflevector(top, bottom, 0, 2));
        a[2 * k + 1] = reinterpret_cast<HamLanes8>(__builtin_shufflevector(top, bottom, 1, 3));
    }
}

// The group's rows become its columns.
[[gnu::always_inline]] inline void rowsToColumns(const LaneRow* rows, std::uint16_t (&columns)[rowPixels][groupRows])
{
    for (int r0 = 0; r0 < groupRows; r0 += 8)
        for (int x0 = 0; x0 < rowPixels; x0 += 8) {
            HamLanes8 block[8];
            #pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) block[i] = loadVector<HamLanes8>(rows[r0 + i].lanes + x0);
            transposeBlock(block);
            #pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) std::memcpy(columns[x0 + k] + r0, &block[k], sizeof block[k]);
        }
}

// The columns of codes become the rows' codes, narrowed to bytes; column 0
// stays as it is, holding the base codes.
[[gnu::always_inline]] inline void columnsToCodeRows(const std::uint16_t (&columns)[rowPixels][groupRows], CodeRow* out)
{
    for (int r0 = 0; r0 < groupRows; r0 += 8)
        for (int x0 = 0; x0 < rowPixels; x0 += 8) {
            HamLanes8 block[8];
            #pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) block[i] = loadVector<HamLanes8>(columns[x0 + i] + r0);
            transposeBlock(block);
            #pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) {
                Codes8 codes = __builtin_convertvector(block[k], Codes8);
                std::memcpy(out[r0 + k].code + x0, &codes, sizeof codes);
            }
        }
}

// Column 0 of every row takes its base colour, which the row's running colour starts from.
[[gnu::always_inline]] inline void startGroup(const LaneRow* rows, std::uint16_t (&codes)[groupRows],
                                              std::uint16_t (&shown)[groupRows])
{
    for (int r = 0; r < groupRows; ++r) {
        int base = baseColourIndex(fromLanes(rows[r].lanes[0]));
        codes[r] = static_cast<std::uint16_t>(base);
        shown[r] = static_cast<std::uint16_t>(toLanes(BasePalette[base]));
    }
}

// Lanes vectors to a column: sixteen lanes in one, or eight in each of two,
// whose chains then overlap.
template <class Lanes, class Distances, bool NotesShown>
[[gnu::always_inline]] inline void encodeGroup(const LaneRow* rows, CodeRow* out, GroupShownLanes* shown)
{
    constexpr int parts = groupRows * 2 / static_cast<int>(sizeof(Lanes));
    constexpr int width = groupRows / parts;
    alignas(32) std::uint16_t columns[rowPixels][groupRows];
    alignas(32) std::uint16_t codes[rowPixels][groupRows];
    std::uint16_t start[groupRows];
    startGroup(rows, codes[0], start);
    rowsToColumns(rows, columns);
    Lanes running[parts];
    for (int part = 0; part < parts; ++part) running[part] = loadVector<Lanes>(start + width * part);
    if constexpr (NotesShown) std::memcpy(shown->lanes[0], start, sizeof start);
    for (int x = 1; x < rowPixels; ++x)
        for (int part = 0; part < parts; ++part) {
            Lanes code = hamVectorStep<Lanes, Distances>(loadVector<Lanes>(columns[x] + width * part), running[part]);
            std::memcpy(codes[x] + width * part, &code, sizeof code);
            if constexpr (NotesShown) std::memcpy(shown->lanes[x] + width * part, &running[part], sizeof code);
        }
    columnsToCodeRows(codes, out);
}

}  // namespace

void encodeHamGroupPortable(const LaneRow* rows, CodeRow* out, GroupShownLanes* shown)
{
    if (shown)
        encodeGroup<HamLanes8, HamDistances8, true>(rows, out, shown);
    else
        encodeGroup<HamLanes8, HamDistances8, false>(rows, out, shown);
}

#ifdef TARV_AVX2_FORMS

typedef std::uint16_t HamLanes16 __attribute__((vector_size(32)));
typedef std::int16_t HamDistances16 __attribute__((vector_size(32)));

__attribute__((target("avx2"))) void encodeHamGroupAvx2(const LaneRow* rows, CodeRow* out, GroupShownLanes* shown)
{
    if (shown)
        encodeGroup<HamLanes16, HamDistances16, true>(rows, out, shown);
    else
        encodeGroup<HamLanes16, HamDistances16, false>(rows, out, shown);
}

#else

void encodeHamGroupAvx2(const LaneRow* rows, CodeRow* out, GroupShownLanes* shown)
{
    encodeHamGroupPortable(rows, out, shown);
}

#endif

void encodeHamGroup(const LaneRow* rows, CodeRow* out, GroupShownLanes* shown)
{
    if (avx2Available())
        encodeHamGroupAvx2(rows, out, shown);
    else
        encodeHamGroupPortable(rows, out, shown);
}
