// Vectors of 32 bytes exist only inside the AVX2 form, which is compiled
// for AVX2 and inlines everything it runs: no call passes one, so the
// warning that such calls would differ without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "encoder/ham_row_group.h"

#include "encoder/cpu_choice.h"

#include <cstring>
#include <utility>

namespace {

constexpr int groupRows = hamRowsTogether;
static_assert(groupRows == 32, "a group fills two vectors of sixteen bytes, or one of 32");

template <class Element, int Bytes>
struct VectorOf {
    typedef Element type __attribute__((vector_size(Bytes)));
};
template <class Element, int Bytes>
using Vector = typename VectorOf<Element, Bytes>::type;

// Lane k of the interleaving of a and b, each of `lanes` lanes, `perBlock`
// of them to 16 bytes: the low or the high halves of each 16 bytes of a and
// b taken in turns, as the processor's interleaving instructions do.
template <int Lanes, int PerBlock, bool High>
constexpr int interleavedLane(int k)
{
    int block = k / PerBlock, j = k % PerBlock;
    int from = block * PerBlock + (High ? PerBlock / 2 : 0) + j / 2;
    return j % 2 == 0 ? from : from + Lanes;
}

template <bool High, class V, std::size_t... K>
[[gnu::always_inline]] inline V interleave(V a, V b, std::index_sequence<K...>)
{
    constexpr int lanes = sizeof...(K), perBlock = 16 / sizeof(a[0]);
    return __builtin_shufflevector(a, b, interleavedLane<lanes, perBlock, High>(K)...);
}

// One step of turning square blocks over, one block in each 16 bytes of the
// vectors: vectors `Distance` apart interleave their lanes of `Element`.
// Steps of distance 1, 2, 4... with lanes twice as wide each time turn
// a[i] = row i into a[i] = column i. Every loop is unrolled, so that the
// blocks stay in registers.
template <class Element, int Distance, class V, int Count>
[[gnu::always_inline]] inline void interleaveStep(V (&a)[Count])
{
    using View = Vector<Element, sizeof(V)>;
    constexpr auto lanes = std::make_index_sequence<sizeof(V) / sizeof(Element)>();
    V out[Count];
#pragma GCC unroll 16
    for (int base = 0; base < Count; base += 2 * Distance)
#pragma GCC unroll 16
        for (int h = 0; h < Distance; ++h) {
            auto x = reinterpret_cast<View>(a[base + h]), y = reinterpret_cast<View>(a[base + h + Distance]);
            out[base + 2 * h] = reinterpret_cast<V>(interleave<false>(x, y, lanes));
            out[base + 2 * h + 1] = reinterpret_cast<V>(interleave<true>(x, y, lanes));
        }
#pragma GCC unroll 16
    for (int i = 0; i < Count; ++i) a[i] = out[i];
}

// 8 x 8 blocks of 16-bit lanes, and 16 x 16 blocks of bytes.
template <class V>
[[gnu::always_inline]] inline void transposeWordBlocks(V (&a)[8])
{
    interleaveStep<std::uint16_t, 1>(a);
    interleaveStep<std::uint32_t, 2>(a);
    interleaveStep<std::uint64_t, 4>(a);
}

template <class V>
[[gnu::always_inline]] inline void transposeByteBlocks(V (&a)[16])
{
    interleaveStep<std::uint8_t, 1>(a);
    interleaveStep<std::uint16_t, 2>(a);
    interleaveStep<std::uint32_t, 4>(a);
    interleaveStep<std::uint64_t, 8>(a);
}

template <class V, class From>
[[gnu::always_inline]] inline V loadVector(const From* from)
{
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

constexpr int blockBytes = 16;

// The group's rows become its columns of words, the rows in order: a
// vector of 32 bytes turns the blocks of rows r0 and r0 + 8 over at once.
template <class Width>
[[gnu::always_inline]] inline void rowsToColumns(const LaneRow* rows, std::uint16_t (&columns)[rowPixels][groupRows])
{
    using Words = Vector<std::uint16_t, sizeof(Width)>;
    using Block = Vector<std::uint16_t, blockBytes>;
    constexpr int halves = sizeof(Width) / blockBytes;
    for (int r0 = 0; r0 < groupRows; r0 += 8 * halves)
        for (int x0 = 0; x0 < rowPixels; x0 += 8) {
            Words block[8];
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                auto top = loadVector<Block>(rows[r0 + i].lanes + x0);
                if constexpr (halves == 2) {
                    auto bottom = loadVector<Block>(rows[r0 + 8 + i].lanes + x0);
                    block[i] = __builtin_shufflevector(top, bottom, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
                } else {
                    block[i] = top;
                }
            }
            transposeWordBlocks(block);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) std::memcpy(columns[x0 + k] + r0, &block[k], sizeof block[k]);
        }
}

// The columns of codes become the rows' codes: a vector of 32 bytes turns
// the blocks of rows 0 and 16 over at once.
template <class Bytes>
[[gnu::always_inline]] inline void columnsToCodeRows(const std::uint8_t (&columns)[rowPixels][groupRows], CodeRow* out)
{
    constexpr int halves = sizeof(Bytes) / blockBytes;
    for (int r0 = 0; r0 < groupRows; r0 += 16 * halves)
        for (int x0 = 0; x0 < rowPixels; x0 += 16) {
            Bytes block[16];
#pragma GCC unroll 16
            for (int i = 0; i < 16; ++i) block[i] = loadVector<Bytes>(columns[x0 + i] + r0);
            transposeByteBlocks(block);
#pragma GCC unroll 16
            for (int k = 0; k < 16; ++k)
#pragma GCC unroll 2
                for (int h = 0; h < halves; ++h)
                    std::memcpy(out[r0 + 16 * h + k].code + x0, reinterpret_cast<const char*>(&block[k]) + blockBytes * h,
                                blockBytes);
        }
}

// One component of two vectors of words in the bytes of one, the rows in
// order: the low byte of every word.
template <class Bytes, class Words>
[[gnu::always_inline]] inline Bytes lowBytes(Words first, Words second)
{
    using Pairs = Vector<std::uint8_t, sizeof(Words)>;
    auto a = reinterpret_cast<Pairs>(first), b = reinterpret_cast<Pairs>(second);
    if constexpr (sizeof(Bytes) == 32)
        return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38,
                                       40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62);
    else
        return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

// Column 0 of every row takes its base colour, which the row's running
// colour starts from.
[[gnu::always_inline]] inline void startGroup(const LaneRow* rows, std::uint8_t (&codes)[groupRows],
                                              std::uint8_t (&start)[3][groupRows])
{
    for (int r = 0; r < groupRows; ++r) {
        int base = baseColourIndex(fromLanes(rows[r].lanes[0]));
        codes[r] = static_cast<std::uint8_t>(base);
        start[0][r] = BasePalette[base].red;
        start[1][r] = BasePalette[base].green;
        start[2][r] = BasePalette[base].blue;
    }
}

// Bytes to a column: 32 rows in one vector, or sixteen in each of two,
// whose chains then overlap.
template <class Bytes, class Signed, bool NotesShown>
[[gnu::always_inline]] inline void encodeGroup(const LaneRow* rows, CodeRow* out, GroupShownColours* shown)
{
    using Words = Vector<std::uint16_t, sizeof(Bytes)>;
    constexpr int width = sizeof(Bytes), parts = groupRows / width, half = width / 2;
    alignas(32) std::uint16_t columns[rowPixels][groupRows];
    alignas(32) std::uint8_t codes[rowPixels][groupRows];
    std::uint8_t start[3][groupRows];
    startGroup(rows, codes[0], start);
    rowsToColumns<Bytes>(rows, columns);
    ShownBytes<Bytes> running[parts];
    for (int part = 0; part < parts; ++part)
        running[part] = ShownBytes<Bytes>{loadVector<Bytes>(start[0] + width * part),
                                          loadVector<Bytes>(start[1] + width * part),
                                          loadVector<Bytes>(start[2] + width * part)};
    auto note = [&](int x, int part) {
        if constexpr (NotesShown) {
            std::memcpy(shown->red[x] + width * part, &running[part].red, width);
            std::memcpy(shown->green[x] + width * part, &running[part].green, width);
            std::memcpy(shown->blue[x] + width * part, &running[part].blue, width);
        }
    };
    for (int part = 0; part < parts; ++part) note(0, part);
    for (int x = 1; x < rowPixels; ++x)
        for (int part = 0; part < parts; ++part) {
            auto first = loadVector<Words>(columns[x] + width * part);
            auto second = loadVector<Words>(columns[x] + width * part + half);
            Bytes code = hamByteStep<Bytes, Signed>(lowBytes<Bytes>(first >> 10, second >> 10),
                                                    lowBytes<Bytes>(first >> 5 & 31, second >> 5 & 31),
                                                    lowBytes<Bytes>(first & 31, second & 31), running[part]);
            std::memcpy(codes[x] + width * part, &code, sizeof code);
            note(x, part);
        }
    columnsToCodeRows<Bytes>(codes, out);
}

}  // namespace

void encodeHamGroupPortable(const LaneRow* rows, CodeRow* out, GroupShownColours* shown)
{
    if (shown)
        encodeGroup<HamBytes16, HamSignedBytes16, true>(rows, out, shown);
    else
        encodeGroup<HamBytes16, HamSignedBytes16, false>(rows, out, shown);
}

#ifdef TARV_AVX2_FORMS

typedef std::uint8_t HamBytes32 __attribute__((vector_size(32)));
typedef std::int8_t HamSignedBytes32 __attribute__((vector_size(32)));

__attribute__((target("avx2"))) void encodeHamGroupAvx2(const LaneRow* rows, CodeRow* out, GroupShownColours* shown)
{
    if (shown)
        encodeGroup<HamBytes32, HamSignedBytes32, true>(rows, out, shown);
    else
        encodeGroup<HamBytes32, HamSignedBytes32, false>(rows, out, shown);
}

#else

void encodeHamGroupAvx2(const LaneRow* rows, CodeRow* out, GroupShownColours* shown)
{
    encodeHamGroupPortable(rows, out, shown);
}

#endif

void encodeHamGroup(const LaneRow* rows, CodeRow* out, GroupShownColours* shown)
{
    fastestForm(encodeHamGroupAvx2, encodeHamGroupPortable)(rows, out, shown);
}
