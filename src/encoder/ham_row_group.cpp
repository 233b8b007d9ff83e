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

typedef std::uint16_t HamLanes16 __attribute__((vector_size(32)));
typedef std::int16_t HamDistances16 __attribute__((vector_size(32)));

// The same bytes seen as 32-bit and 64-bit lanes, and narrowed to bytes.
template <class Lanes>
struct LaneViews;
template <>
struct LaneViews<HamLanes8> {
    typedef std::uint32_t Pairs __attribute__((vector_size(16)));
    typedef std::uint64_t Quads __attribute__((vector_size(16)));
    typedef std::uint8_t Bytes __attribute__((vector_size(8)));
};
template <>
struct LaneViews<HamLanes16> {
    typedef std::uint32_t Pairs __attribute__((vector_size(32)));
    typedef std::uint64_t Quads __attribute__((vector_size(32)));
    typedef std::uint8_t Bytes __attribute__((vector_size(16)));
};

template <class V>
[[gnu::always_inline]] inline V loadVector(const std::uint16_t* from)
{
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// 8 x 8 blocks of lanes turned over, one in each 16 bytes of the vectors:
// a[i] holds row i of each, and then column i. Lanes interleaved in pairs,
// then pairs of pairs, then halves, every step within its 16 bytes, as the
// processor's interleaving works. Every loop of a block is unrolled, so
// that the block stays in registers.
template <class Lanes>
[[gnu::always_inline]] inline void transposeBlocks(Lanes (&a)[8])
{
    using Pairs = typename LaneViews<Lanes>::Pairs;
    using Quads = typename LaneViews<Lanes>::Quads;
    constexpr bool two = sizeof(Lanes) == 32;
    Lanes b[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; i += 2) {
        if constexpr (two) {
            b[i] = __builtin_shufflevector(a[i], a[i + 1], 0, 16, 1, 17, 2, 18, 3, 19, 8, 24, 9, 25, 10, 26, 11, 27);
            b[i + 1] = __builtin_shufflevector(a[i], a[i + 1], 4, 20, 5, 21, 6, 22, 7, 23, 12, 28, 13, 29, 14, 30, 15, 31);
        } else {
            b[i] = __builtin_shufflevector(a[i], a[i + 1], 0, 8, 1, 9, 2, 10, 3, 11);
            b[i + 1] = __builtin_shufflevector(a[i], a[i + 1], 4, 12, 5, 13, 6, 14, 7, 15);
        }
    }
    Pairs c[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; i += 4)
#pragma GCC unroll 8
        for (int h = 0; h < 2; ++h) {
            auto lo = reinterpret_cast<Pairs>(b[i + h]), hi = reinterpret_cast<Pairs>(b[i + h + 2]);
            if constexpr (two) {
                c[i + 2 * h] = __builtin_shufflevector(lo, hi, 0, 8, 1, 9, 4, 12, 5, 13);
                c[i + 2 * h + 1] = __builtin_shufflevector(lo, hi, 2, 10, 3, 11, 6, 14, 7, 15);
            } else {
                c[i + 2 * h] = __builtin_shufflevector(lo, hi, 0, 4, 1, 5);
                c[i + 2 * h + 1] = __builtin_shufflevector(lo, hi, 2, 6, 3, 7);
            }
        }
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        auto top = reinterpret_cast<Quads>(c[k]), bottom = reinterpret_cast<Quads>(c[k + 4]);
        if constexpr (two) {
            a[2 * k] = reinterpret_cast<Lanes>(__builtin_shufflevector(top, bottom, 0, 4, 2, 6));
            a[2 * k + 1] = reinterpret_cast<Lanes>(__builtin_shufflevector(top, bottom, 1, 5, 3, 7));
        } else {
            a[2 * k] = reinterpret_cast<Lanes>(__builtin_shufflevector(top, bottom, 0, 2));
            a[2 * k + 1] = reinterpret_cast<Lanes>(__builtin_shufflevector(top, bottom, 1, 3));
        }
    }
}

// Rows r0 + 8h + i of a block stand in the 16 bytes h of a vector.
constexpr int blockBytes = 16, blockRows = 8;

// The group's rows become its columns: each column's lanes hold the group's
// rows in order, so a vector of sixteen lanes holds the two blocks of rows.
template <class Lanes>
[[gnu::always_inline]] inline void rowsToColumns(const LaneRow* rows, std::uint16_t (&columns)[rowPixels][groupRows])
{
    constexpr int halves = sizeof(Lanes) / blockBytes;
    for (int r0 = 0; r0 < groupRows; r0 += blockRows * halves)
        for (int x0 = 0; x0 < rowPixels; x0 += blockRows) {
            Lanes block[8];
#pragma GCC unroll 8
            for (int i = 0; i < blockRows; ++i) {
                auto top = loadVector<HamLanes8>(rows[r0 + i].lanes + x0);
                if constexpr (halves == 2) {
                    auto bottom = loadVector<HamLanes8>(rows[r0 + blockRows + i].lanes + x0);
                    block[i] = __builtin_shufflevector(top, bottom, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
                } else {
                    block[i] = top;
                }
            }
            transposeBlocks(block);
#pragma GCC unroll 8
            for (int k = 0; k < blockRows; ++k) std::memcpy(columns[x0 + k] + r0, &block[k], sizeof block[k]);
        }
}

// The columns of codes become the rows' codes, narrowed to bytes; column 0
// stays as it is, holding the base codes.
template <class Lanes>
[[gnu::always_inline]] inline void columnsToCodeRows(const std::uint16_t (&columns)[rowPixels][groupRows], CodeRow* out)
{
    using Bytes = typename LaneViews<Lanes>::Bytes;
    constexpr int halves = sizeof(Lanes) / blockBytes;
    for (int r0 = 0; r0 < groupRows; r0 += blockRows * halves)
        for (int x0 = 0; x0 < rowPixels; x0 += blockRows) {
            Lanes block[8];
#pragma GCC unroll 8
            for (int i = 0; i < blockRows; ++i) block[i] = loadVector<Lanes>(columns[x0 + i] + r0);
            transposeBlocks(block);
#pragma GCC unroll 8
            for (int k = 0; k < blockRows; ++k) {
                Bytes codes = __builtin_convertvector(block[k], Bytes);
#pragma GCC unroll 2
                for (int h = 0; h < halves; ++h)
                    std::memcpy(out[r0 + blockRows * h + k].code + x0,
                                reinterpret_cast<const char*>(&codes) + blockRows * h, blockRows);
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
    rowsToColumns<Lanes>(rows, columns);
    Lanes running[parts];
    for (int part = 0; part < parts; ++part) running[part] = loadVector<Lanes>(start + width * part);
    if constexpr (NotesShown) std::memcpy(shown->lanes[0], start, sizeof start);
    for (int x = 1; x < rowPixels; ++x)
        for (int part = 0; part < parts; ++part) {
            Lanes code = hamVectorStep<Lanes, Distances>(loadVector<Lanes>(columns[x] + width * part), running[part]);
            std::memcpy(codes[x] + width * part, &code, sizeof code);
            if constexpr (NotesShown) std::memcpy(shown->lanes[x] + width * part, &running[part], sizeof code);
        }
    columnsToCodeRows<Lanes>(codes, out);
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
