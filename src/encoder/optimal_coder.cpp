// Vectors of 32 bytes exist only inside the forward pass's kernels, which
// inline everything they run: no call passes one, so the warning that such
// calls would differ without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "encoder/optimal_coder.h"

#include "encoder/cpu_choice.h"
#include "encoder/ham_encoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#ifdef TARV_AVX2_FORMS
#include <immintrin.h>
#endif

namespace {

// Before column 0 the display shows the border, black, at no cost: any
// base colour loads from it, and a change of one component starts from it.
constexpr StateTables beforeRow = [] {
    StateTables tables{};
    for (int p = 0; p < 16; ++p)
        for (int q = 0; q < 16; ++q)
            tables.overRed[p][q] = tables.overGreen[p][q] = tables.overBlue[p][q] = unreachable;
    tables.overRed[0][0] = tables.overGreen[0][0] = tables.overBlue[0][0] = 0;
    tables.least = 0;
    return tables;
}();

// What loading a base colour costs in a table that chooses over one
// component: the least cost before, plus that component's error at the
// better of its half's two values.
struct BaseLoads {
    unsigned dark, bright;
};

BaseLoads baseLoads(const std::uint16_t (&errors)[16], unsigned least)
{
    return {least + std::min(errors[0], errors[10]), least + std::min(errors[5], errors[15])};
}

using Table = std::uint16_t[16][16];

// The tables before column 0 and those of columns 0 and 1 still hold
// unreachable cells; from column 2 on none: any two kept components can be
// reached from a base colour that holds one of them, and the chosen-over
// one is free. So columns 0 to 2 take unreachable cells in.
constexpr int columnsFromUnreachable = 3;

// ---- The portable step, in the compiler's vectors: a table row, or a
// component's sixteen errors, is one vector of 16 lanes, which the compiler
// maps on the processor's own (two SSE2 or NEON registers, say).

namespace portable {

using Lanes = std::uint16_t __attribute__((vector_size(32)));
[[gnu::always_inline]] inline Lanes loadLanes(const std::uint16_t* line)
{
    Lanes v;
    std::memcpy(&v, line, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void storeLanes(std::uint16_t* line, Lanes v) { std::memcpy(line, &v, sizeof v); }

[[gnu::always_inline]] inline Lanes everyLane(unsigned value) { return Lanes{} + static_cast<std::uint16_t>(value); }

[[gnu::always_inline]] inline Lanes lesser(Lanes a, Lanes b) { return a < b ? a : b; }

// While the tables before hold unreachable cells (Saturating), sums stop
// at 0xFFFF, so an unreachable state stays unreachable; after that no sum
// of a step reaches 2^16, and the plain sum is the same.
template <bool Saturating>
[[gnu::always_inline]] inline Lanes plus(Lanes a, Lanes b)
{
    if constexpr (Saturating) return a + lesser(b, ~a);
    return a + b;
}

template <int P>
[[gnu::always_inline]] inline Lanes laneEverywhere(Lanes v)
{
    return __builtin_shufflevector(v, v, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P);
}

[[gnu::always_inline]] inline unsigned leastLane(Lanes v)
{
    v = lesser(v, __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
    v = lesser(v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11));
    v = lesser(v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
    v = lesser(v, __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
    return v[0];
}

// For every lane q, the least over rows k of errors[k] + table[k][q].
template <bool Saturating>
[[gnu::always_inline]] inline Lanes chooseOverRows(const std::uint16_t (&errors)[16], const Table& table)
{
    Lanes least = everyLane(unreachable);
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) least = lesser(least, plus<Saturating>(everyLane(errors[k]), loadLanes(table[k])));
    return least;
}

// For every row p, the least over lanes k of errors[k] + table[p][k]. The
// sixteen rows' sums are folded pairwise: two rows' lanes interleaved and
// the neighbours' least taken, then pairs of those two lanes wide, four
// wide and eight wide, until lane p holds row p's least.
template <bool Saturating>
[[gnu::always_inline]] inline Lanes chooseOverLanes(Lanes errors, const Table& table)
{
    Lanes v[16];
#pragma GCC unroll 16
    for (int p = 0; p < 16; ++p) v[p] = plus<Saturating>(errors, loadLanes(table[p]));
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        v[k] = lesser(__builtin_shufflevector(v[2 * k], v[2 * k + 1], 0, 16, 2, 18, 4, 20, 6, 22, 8, 24, 10, 26, 12, 28, 14, 30),
                      __builtin_shufflevector(v[2 * k], v[2 * k + 1], 1, 17, 3, 19, 5, 21, 7, 23, 9, 25, 11, 27, 13, 29, 15, 31));
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k)
        v[k] = lesser(__builtin_shufflevector(v[2 * k], v[2 * k + 1], 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29),
                      __builtin_shufflevector(v[2 * k], v[2 * k + 1], 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31));
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k)
        v[k] = lesser(__builtin_shufflevector(v[2 * k], v[2 * k + 1], 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27),
                      __builtin_shufflevector(v[2 * k], v[2 * k + 1], 4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31));
    return lesser(__builtin_shufflevector(v[0], v[1], 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23),
                  __builtin_shufflevector(v[0], v[1], 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31));
}

// One table of the next column: cells [p][q] of the two components it
// keeps, the cost chosen over the third (c). The ways in: change c (from
// this table, at c's least error), change q (`overQ`, lane q), change p
// (`overP`, lane p), or load a base colour (`dark`, `bright`: the loads in
// the base lanes, 0xFFFF in the others).
struct TableStep {
    const Table& before;
    Lanes keepCost;
    Lanes overQ, overP;
    Lanes dark, bright;
    Lanes errorPLessLeast;  // errorP[p] - least, modulo 2^16
    Lanes errorQ;
};

// Row p of the table; the least of its lanes joins `least`. The last sum
// cannot overflow and wraps as it may; while the tables before hold
// unreachable cells (Unreachable), the cells they lead to keep 0xFFFF.
template <bool Unreachable, int P>
[[gnu::always_inline]] inline void tableRow(const TableStep& step, Table& after, Lanes& least)
{
    Lanes way = lesser(lesser(plus<Unreachable>(loadLanes(step.before[P]), step.keepCost), step.overQ), laneEverywhere<P>(step.overP));
    if constexpr (P == 0 || P == 10) way = lesser(way, step.dark);
    if constexpr (P == 5 || P == 15) way = lesser(way, step.bright);
    Lanes cost = way + (step.errorQ + laneEverywhere<P>(step.errorPLessLeast));
    if constexpr (Unreachable) cost |= reinterpret_cast<Lanes>(way == unreachable);
    storeLanes(after[P], cost);
    least = lesser(least, cost);
}

template <bool Unreachable, int... P>
[[gnu::always_inline]] inline Lanes tableRows(const TableStep& step, Table& after, std::integer_sequence<int, P...>)
{
    Lanes least = everyLane(unreachable);
    (tableRow<Unreachable, P>(step, after, least), ...);
    return least;
}

// The cost in lanes low and low + 10, 0xFFFF in the others.
[[gnu::always_inline]] inline Lanes baseLanes(unsigned cost, int low)
{
    Lanes lanes = everyLane(unreachable);
    lanes[low] = lanes[low + 10] = static_cast<std::uint16_t>(cost);
    return lanes;
}

template <bool Unreachable>
[[gnu::always_inline]] inline void columnStep(const StateTables& before, const PixelErrors& errors, StateTables& after)
{
    const auto& red = errors.component[componentRed];
    const auto& green = errors.component[componentGreen];
    const auto& blue = errors.component[componentBlue];
    Lanes eR = loadLanes(red), eG = loadLanes(green), eB = loadLanes(blue);
    Lanes uR = chooseOverRows<Unreachable>(red, before.overGreen);   // [b]
    Lanes vR = chooseOverRows<Unreachable>(red, before.overBlue);    // [g]
    Lanes uG = chooseOverRows<Unreachable>(green, before.overRed);   // [b]
    Lanes vG = chooseOverLanes<Unreachable>(eG, before.overBlue);    // [r]
    Lanes uB = chooseOverLanes<Unreachable>(eB, before.overRed);     // [g]
    Lanes vB = chooseOverLanes<Unreachable>(eB, before.overGreen);   // [r]

    unsigned least = before.least;
    Lanes rLess = eR - everyLane(least), gLess = eG - everyLane(least);
    BaseLoads loadR = baseLoads(red, least), loadG = baseLoads(green, least), loadB = baseLoads(blue, least);
    constexpr auto rows = std::make_integer_sequence<int, 16>();
    Lanes newLeast = tableRows<Unreachable>({before.overRed, everyLane(leastLane(eR)), uR, vR, baseLanes(loadR.dark, 0),
                                             baseLanes(loadR.bright, 5), gLess, eB},
                                            after.overRed, rows);
    tableRows<Unreachable>({before.overGreen, everyLane(leastLane(eG)), uG, vG, baseLanes(loadG.dark, 0),
                            baseLanes(loadG.bright, 5), rLess, eB},
                           after.overGreen, rows);
    tableRows<Unreachable>({before.overBlue, everyLane(leastLane(eB)), uB, vB, baseLanes(loadB.dark, 0),
                            baseLanes(loadB.bright, 5), rLess, eG},
                           after.overBlue, rows);
    after.least = static_cast<std::uint16_t>(leastLane(newLeast));
}

}  // namespace portable

#ifdef TARV_AVX2_FORMS

namespace avx2 {

// ---- The AVX2 step, in the processor's own instructions, which the
// compiler does not find for the portable step's sums. Every sum is the
// portable step's: saturating in every column (which gives the plain sum
// once nothing is unreachable), and the last sum, which cannot overflow,
// plain. Products over a table's rows take the least of its row vectors;
// products over its lanes fold its rows together.

__attribute__((target("avx2"))) inline __m256i load(const std::uint16_t* line)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(line));
}

__attribute__((target("avx2"))) inline void store(std::uint16_t* line, __m256i v)
{
    _mm256_store_si256(reinterpret_cast<__m256i*>(line), v);
}

__attribute__((target("avx2"))) inline unsigned leastLane(__m256i v)
{
    __m128i half = _mm_min_epu16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_minpos_epu16(half)) & 0xFFFF);
}

// Each lane of a vector spread over a whole vector: the vector's halves
// doubled once, then one byte shuffle a lane, not a trip through a general
// register and back.
struct Spread {
    __m256i low, high;  // lanes 0 to 7 in both halves, lanes 8 to 15 in both halves
};

__attribute__((target("avx2"))) inline Spread spread(__m256i v)
{
    return {_mm256_permute2x128_si256(v, v, 0x00), _mm256_permute2x128_si256(v, v, 0x11)};
}

// The byte shuffles that copy lane k (of 8) of a half over the half.
constexpr auto lanePicks = [] {
    std::array<std::array<std::uint8_t, 32>, 8> picks{};
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 32; i += 2) {
            picks[k][i] = static_cast<std::uint8_t>(2 * k);
            picks[k][i + 1] = static_cast<std::uint8_t>(2 * k + 1);
        }
    return picks;
}();

// Lane k of the spread vector in all 16 lanes.
__attribute__((target("avx2"))) inline __m256i lane(const Spread& s, int k)
{
    __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanePicks[k & 7].data()));
    return _mm256_shuffle_epi8(k < 8 ? s.low : s.high, pick);
}

// For every lane q, the least over rows k of errors[k] + table[k][q].
__attribute__((target("avx2"))) inline __m256i chooseOverRows(const Spread& errors, const Table& table)
{
    __m256i least = _mm256_set1_epi16(-1);
#pragma GCC unroll 16
    for (int k = 0; k < 16; ++k) least = _mm256_min_epu16(least, _mm256_adds_epu16(lane(errors, k), load(table[k])));
    return least;
}

// For every row p, the least over lanes k of errors[k] + table[p][k]. The
// sixteen rows' sums are folded pairwise: two rows' lanes interleaved and
// the neighbours' least taken, then pairs of those in 32-bit, 64-bit and
// 128-bit lanes, until lane p holds row p's least.
__attribute__((target("avx2"))) inline __m256i chooseOverLanes(__m256i errors, const Table& table)
{
    __m256i v[16];
#pragma GCC unroll 16
    for (int p = 0; p < 16; ++p) v[p] = _mm256_adds_epu16(errors, load(table[p]));
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        __m256i a = v[2 * k], b = v[2 * k + 1];
        v[k] = _mm256_min_epu16(_mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA),
                                _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA));
    }
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        __m256i a = v[2 * k], b = v[2 * k + 1];
        v[k] = _mm256_min_epu16(_mm256_blend_epi32(a, _mm256_slli_epi64(b, 32), 0xAA),
                                _mm256_blend_epi32(_mm256_srli_epi64(a, 32), b, 0xAA));
    }
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
        __m256i a = v[2 * k], b = v[2 * k + 1];
        v[k] = _mm256_min_epu16(_mm256_blend_epi32(a, _mm256_bslli_epi128(b, 8), 0xCC),
                                _mm256_blend_epi32(_mm256_bsrli_epi128(a, 8), b, 0xCC));
    }
    return _mm256_min_epu16(_mm256_permute2x128_si256(v[0], v[1], 0x20), _mm256_permute2x128_si256(v[0], v[1], 0x31));
}

struct VectorStep {
    const Table& before;
    __m256i keepCost;
    __m256i overQ;
    Spread overP;
    __m256i dark, bright;   // the loads in the base lanes, 0xFFFF elsewhere
    Spread errorPLessLeast;  // errorP[p] - least, modulo 2^16
    __m256i errorQ;
};

// Writes the table and gives the least of each lane. While some states are
// unreachable (Unreachable), their cells keep 0xFFFF.
template <bool Unreachable>
__attribute__((target("avx2"))) inline __m256i vectorTable(const VectorStep& step, Table& after)
{
    __m256i least = _mm256_set1_epi16(-1);
#pragma GCC unroll 16
    for (int p = 0; p < 16; ++p) {
        __m256i way = _mm256_min_epu16(_mm256_adds_epu16(load(step.before[p]), step.keepCost), step.overQ);
        way = _mm256_min_epu16(way, lane(step.overP, p));
        if (p == 0 || p == 10) way = _mm256_min_epu16(way, step.dark);
        if (p == 5 || p == 15) way = _mm256_min_epu16(way, step.bright);
        __m256i cost = _mm256_add_epi16(way, _mm256_add_epi16(step.errorQ, lane(step.errorPLessLeast, p)));
        if constexpr (Unreachable) cost = _mm256_or_si256(cost, _mm256_cmpeq_epi16(way, _mm256_set1_epi16(-1)));
        store(after[p], cost);
        least = _mm256_min_epu16(least, cost);
    }
    return least;
}

// The cost in lanes low and low + 10, 0xFFFF in the others.
__attribute__((target("avx2"))) inline __m256i baseLanes(unsigned cost, int low)
{
    alignas(32) std::uint16_t lanes[16];
    std::fill(lanes, lanes + 16, unreachable);
    lanes[low] = lanes[low + 10] = static_cast<std::uint16_t>(cost);
    return load(lanes);
}

template <bool Unreachable>
__attribute__((target("avx2"))) void vectorStep(const StateTables& before, const PixelErrors& errors, StateTables& after)
{
    const auto& red = errors.component[componentRed];
    const auto& green = errors.component[componentGreen];
    const auto& blue = errors.component[componentBlue];
    __m256i eR = load(red), eG = load(green), eB = load(blue);
    Spread spreadR = spread(eR), spreadG = spread(eG);
    __m256i uR = chooseOverRows(spreadR, before.overGreen);  // [b]
    __m256i vR = chooseOverRows(spreadR, before.overBlue);   // [g]
    __m256i uG = chooseOverRows(spreadG, before.overRed);    // [b]
    __m256i vG = chooseOverLanes(eG, before.overBlue);       // [r]
    __m256i uB = chooseOverLanes(eB, before.overRed);        // [g]
    __m256i vB = chooseOverLanes(eB, before.overGreen);      // [r]

    unsigned least = before.least;
    __m256i leastLanes = _mm256_set1_epi16(static_cast<short>(least));
    Spread rLess = spread(_mm256_sub_epi16(eR, leastLanes)), gLess = spread(_mm256_sub_epi16(eG, leastLanes));
    BaseLoads loadR = baseLoads(red, least), loadG = baseLoads(green, least), loadB = baseLoads(blue, least);
    __m256i keepR = _mm256_set1_epi16(static_cast<short>(leastLane(eR)));
    __m256i keepG = _mm256_set1_epi16(static_cast<short>(leastLane(eG)));
    __m256i keepB = _mm256_set1_epi16(static_cast<short>(leastLane(eB)));

    __m256i newLeast = vectorTable<Unreachable>(
        {before.overRed, keepR, uR, spread(vR), baseLanes(loadR.dark, 0), baseLanes(loadR.bright, 5), gLess, eB},
        after.overRed);
    vectorTable<Unreachable>(
        {before.overGreen, keepG, uG, spread(vG), baseLanes(loadG.dark, 0), baseLanes(loadG.bright, 5), rLess, eB},
        after.overGreen);
    vectorTable<Unreachable>(
        {before.overBlue, keepB, uB, spread(vB), baseLanes(loadB.dark, 0), baseLanes(loadB.bright, 5), rLess, eG},
        after.overBlue);
    after.least = static_cast<std::uint16_t>(leastLane(newLeast));
}

}  // namespace avx2

#endif

// A kernel's two forms of the column step: while the tables before still
// hold unreachable cells, and after.
using ColumnStep = void (*)(const StateTables& before, const PixelErrors& errors, StateTables& after);
struct ColumnSteps {
    ColumnStep fromUnreachable, reachable;
};

ColumnSteps stepsOf(OptimalKernel kernel)
{
#ifdef TARV_AVX2_FORMS
    if (kernel == OptimalKernel::avx2) return {avx2::vectorStep<true>, avx2::vectorStep<false>};
#endif
    (void)kernel;
    return {portable::columnStep<true>, portable::columnStep<false>};
}

bool sameErrors(const PixelErrors& a, const PixelErrors& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameTables(const StateTables& a, const StateTables& b)
{
    return a.least == b.least && std::memcmp(a.overRed, b.overRed, sizeof a.overRed) == 0 &&
           std::memcmp(a.overGreen, b.overGreen, sizeof a.overGreen) == 0 &&
           std::memcmp(a.overBlue, b.overBlue, sizeof a.overBlue) == 0;
}

// A column's tables are a function of the tables before and its pixel's
// errors alone (they are kept less the least cost before). So once a
// column's tables equal those of the column before, a column with the same
// errors gets the same tables again, and so on to the end of a run of equal
// pixels: such columns point at the tables they repeat instead of computing
// them. Tables are compared only where the errors before them were equal
// too, and only from where every column takes the same step.
bool repeatsTheColumnBefore(const StateTables* const* tables, const PixelErrors* errors, int x)
{
    if (x <= columnsFromUnreachable || !sameErrors(errors[x], errors[x - 1])) return false;
    return tables[x - 1] == tables[x - 2] ||
           (sameErrors(errors[x - 1], errors[x - 2]) && sameTables(*tables[x - 1], *tables[x - 2]));
}

}  // namespace

OptimalKernel fastestKernel() { return avx2Available() ? OptimalKernel::avx2 : OptimalKernel::portable; }

OptimalCoder::OptimalCoder(OptimalKernel kernel) : kernel_(kernel), storage_(std::make_unique<StateTables[]>(rowPixels)) {}

std::uint32_t OptimalCoder::forwardPass(const RowErrors& errors, int width)
{
    ColumnSteps steps = stepsOf(kernel_);
    std::uint32_t total = 0;
    sharedColumns_ = 0;
    for (int x = 0; x < width; ++x) {
        if (repeatsTheColumnBefore(tables_.data(), errors.pixel, x)) {
            tables_[x] = tables_[x - 1];
            ++sharedColumns_;
        } else {
            const StateTables& before = x == 0 ? beforeRow : *tables_[x - 1];
            (x < columnsFromUnreachable ? steps.fromUnreachable : steps.reachable)(before, errors.pixel[x], storage_[x]);
            tables_[x] = &storage_[x];
        }
        total += tables_[x]->least;
    }
    return total;
}

namespace {

std::uint8_t& componentOf(Rgb4& colour, int component)
{
    return component == componentRed ? colour.red : component == componentGreen ? colour.green : colour.blue;
}

// The half whose base colours hold both values, or -1.
int pairHalf(int p, int q) { return baseHalf(p) == baseHalf(q) ? baseHalf(p) : -1; }

// Of the states at a column that differ from `state` in component C only,
// the cheapest, by the tables before the column, the lowest value of
// equals. The forward pass kept their least cost: `cell`, the column's own
// table cell of the state's two kept components, is that least plus the
// kept components' errors, less the least cost before (modulo 2^16, as the
// step sums; the least is below 2^16). So the first value whose cost reaches
// it is the cheapest, and the values after it need not be costed.
template <int C>
Rgb4 cheapestAlong(const StateTables& before, const PixelErrors& errors, Rgb4 state, unsigned cell)
{
    int r = state.red, g = state.green, b = state.blue;
    int half = C == componentRed ? pairHalf(g, b) : C == componentGreen ? pairHalf(r, b) : pairHalf(r, g);
    unsigned kept = C == componentRed     ? errors.component[componentGreen][g] + errors.component[componentBlue][b]
                    : C == componentGreen ? errors.component[componentRed][r] + errors.component[componentBlue][b]
                                          : errors.component[componentRed][r] + errors.component[componentGreen][g];
    auto least = static_cast<std::uint16_t>(cell - kept + before.least);
    int v = 0;
    for (; v < 15; ++v) {
        unsigned way;
        if constexpr (C == componentRed)
            way = std::min({before.overRed[g][b], before.overGreen[v][b], before.overBlue[v][g]});
        else if constexpr (C == componentGreen)
            way = std::min({before.overRed[v][b], before.overGreen[r][b], before.overBlue[r][v]});
        else
            way = std::min({before.overRed[g][v], before.overGreen[r][v], before.overBlue[r][g]});
        if (half >= 0 && baseHalf(v) == half) way = std::min(way, unsigned{before.least});
        if (way + errors.component[C][v] == least) break;
    }
    componentOf(state, C) = static_cast<std::uint8_t>(v);
    return state;
}

Rgb4 cheapestAlong(const StateTables& before, const PixelErrors& errors, Rgb4 state, int component, unsigned cell)
{
    if (component == componentRed) return cheapestAlong<componentRed>(before, errors, state, cell);
    if (component == componentGreen) return cheapestAlong<componentGreen>(before, errors, state, cell);
    return cheapestAlong<componentBlue>(before, errors, state, cell);
}

}  // namespace

const StateTables& OptimalCoder::tablesBefore(int x) const { return x == 0 ? beforeRow : *tables_[x - 1]; }

Rgb4 OptimalCoder::cheapestState(const RowErrors& errors, int x) const
{
    const auto& overRed = tables_[x]->overRed;
    int cell = static_cast<int>(std::find(&overRed[0][0], &overRed[0][0] + 256, tables_[x]->least) - &overRed[0][0]);
    Rgb4 state{0, static_cast<std::uint8_t>(cell >> 4), static_cast<std::uint8_t>(cell & 15)};
    return cheapestAlong(tablesBefore(x), errors.pixel[x], state, componentRed, tables_[x]->least);
}

namespace {

// The value of a half's two (low, low + 10) that shows a component
// without error, or -1.
int exactValue(const std::uint16_t (&errors)[16], int low)
{
    return errors[low] == 0 ? low : errors[low + 10] == 0 ? low + 10 : -1;
}

// The base colour that shows a column without error, or -1.
int exactBase(const PixelErrors& errors)
{
    for (int low : {0, 5}) {
        int r = exactValue(errors.component[componentRed], low), g = exactValue(errors.component[componentGreen], low),
            b = exactValue(errors.component[componentBlue], low);
        if (r >= 0 && g >= 0 && b >= 0)
            return baseColourCode(Rgb4{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
    }
    return -1;
}

bool codeExactBases(const RowErrors& errors, int width, CodeRow& codes, ShownRow& shown)
{
    for (int x = 0; x < width; ++x) {
        int base = exactBase(errors.pixel[x]);
        if (base < 0) return false;
        codes.code[x] = static_cast<HamCode>(base);
        shown.pixel[x] = BasePalette[base];
    }
    return true;
}

}  // namespace

std::uint32_t OptimalCoder::codeRow(const RowErrors& errors, int width, CodeRow& codes, ShownRow& shown)
{
    if (codeExactBases(errors, width, codes, shown)) {
        sharedColumns_ = 0;
        return 0;
    }
    std::uint32_t total = forwardPass(errors, width);
    traceBack(errors, width, codes, shown);
    return total;
}

// Column x's step of the trace is a function of its state, the two tables
// before it and the errors of the column before. In a run whose tables
// repeat (and so do the errors), a column whose state is that of the column
// after it takes the same step: the same code, and the state stays.
bool OptimalCoder::repeatsTheStepAfter(int x, int width, Rgb4 state, const ShownRow& shown) const
{
    return x >= 2 && x + 1 < width && tables_[x] == tables_[x - 1] && tables_[x - 1] == tables_[x - 2] &&
           state == shown.pixel[x + 1];
}

void OptimalCoder::traceBack(const RowErrors& errors, int width, CodeRow& codes, ShownRow& shown) const
{
    Rgb4 state = cheapestState(errors, width - 1);
    for (int x = width - 1; x >= 0; --x) {
        shown.pixel[x] = state;
        if (repeatsTheStepAfter(x, width, state, shown)) {
            codes.code[x] = codes.code[x + 1];
            continue;
        }
        // A base colour loads at no more than the least cost before, below
        // any change.
        if (isBaseColour(state)) {
            codes.code[x] = baseColourCode(state);
            if (x > 0) state = cheapestState(errors, x - 1);
            continue;
        }
        // In column 0 the one way in is the change of black's component
        // that the state does not hold at 0.
        const StateTables& before = tablesBefore(x);
        unsigned green = before.overGreen[state.red][state.blue], red = before.overRed[state.green][state.blue],
                 blue = before.overBlue[state.red][state.green];
        int component = green <= red && green <= blue ? componentGreen : red <= blue ? componentRed : componentBlue;
        static constexpr HamCode controls[3] = {hamSetRed, hamSetGreen, hamSetBlue};
        codes.code[x] = static_cast<HamCode>(controls[component] | componentOf(state, component));
        if (x > 0) state = cheapestAlong(tablesBefore(x - 1), errors.pixel[x - 1], state, component, std::min({green, red, blue}));
    }
}
