// The steady term's sums in the compiler's vectors, which no call passes:
// the warning that such calls would differ without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "encoder/source_errors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

void sourceRowFromRgb24(const std::uint8_t* rgb, SourceRow& row)
{
    row.depth = SourceDepth::eightBits;
    for (int x = 0; x < rowPixels; ++x) {
        row.red[x] = rgb[3 * x];
        row.green[x] = rgb[3 * x + 1];
        row.blue[x] = rgb[3 * x + 2];
    }
}

void sourceRowFromRgb555(const std::uint8_t* words, SourceRow& row)
{
    row.depth = SourceDepth::fiveBits;
    for (int x = 0; x < rowPixels; ++x) {
        unsigned word = words[2 * x] | unsigned{words[2 * x + 1]} << 8;
        row.red[x] = static_cast<std::uint8_t>(word >> 10 & 31);
        row.green[x] = static_cast<std::uint8_t>(word >> 5 & 31);
        row.blue[x] = static_cast<std::uint8_t>(word & 31);
    }
}

namespace {

// Every target's 16 errors, so that a column's tables are three copies.
template <SourceDepth Depth, int Targets>
constexpr auto makeErrorLines()
{
    std::array<std::array<std::uint16_t, 16>, Targets> lines{};
    for (int target = 0; target < Targets; ++target)
        for (int value = 0; value < 16; ++value) lines[target][value] = componentError(Depth, target, value);
    return lines;
}

constexpr auto eightBitLines = makeErrorLines<SourceDepth::eightBits, 256>();
constexpr auto fiveBitLines = makeErrorLines<SourceDepth::fiveBits, 32>();

template <std::size_t Targets>
void copyErrors(const std::array<std::array<std::uint16_t, 16>, Targets>& lines, const SourceRow& row,
                RowErrors& errors)
{
    for (int x = 0; x < rowPixels; ++x) {
        auto& component = errors.pixel[x].component;
        // A 5-bit row's values are below 32 by construction; the mask keeps a
        // stray byte inside the table.
        std::memcpy(component[componentRed], lines[row.red[x] % Targets].data(), sizeof component[0]);
        std::memcpy(component[componentGreen], lines[row.green[x] % Targets].data(), sizeof component[0]);
        std::memcpy(component[componentBlue], lines[row.blue[x] % Targets].data(), sizeof component[0]);
    }
}

}  // namespace

void rowErrors(const SourceRow& row, RowErrors& errors)
{
    if (row.depth == SourceDepth::eightBits)
        copyErrors(eightBitLines, row, errors);
    else
        copyErrors(fiveBitLines, row, errors);
}

std::uint16_t steadyCost(SourceDepth depth, double weight, int shownBefore, int moved, int value)
{
    bool eight = depth == SourceDepth::eightBits;
    double distance = eight ? 17.0 * (value - shownBefore) - moved : 31.0 * (value - shownBefore) - 15.0 * moved;
    double cost = weight * distance * distance / (eight ? 12 : 40);
    return static_cast<std::uint16_t>(std::lround(std::min<double>(maxComponentCost, cost)));
}

namespace {

// The source's move at a column, per component and in all.
int componentMove(const SourceRow& row, const SourceRow& before, int component, int x)
{
    const std::uint8_t* now[3] = {row.red, row.green, row.blue};
    const std::uint8_t* then[3] = {before.red, before.green, before.blue};
    return now[component][x] - then[component][x];
}

bool stillAt(const SourceRow& row, const SourceRow& before, int x)
{
    int moved = std::max({std::abs(componentMove(row, before, componentRed, x)),
                          std::abs(componentMove(row, before, componentGreen, x)),
                          std::abs(componentMove(row, before, componentBlue, x))});
    return moved < stillBelow(row.depth);
}

// A strong edge between columns x - 1 and x.
bool strongEdgeBefore(const SourceRow& row, int x)
{
    int step = std::max({std::abs(row.red[x] - row.red[x - 1]), std::abs(row.green[x] - row.green[x - 1]),
                         std::abs(row.blue[x] - row.blue[x - 1])});
    return step >= strongEdgeStep(row.depth);
}

bool samePixels(const SourceRow& row, int x, int y)
{
    return row.red[x] == row.red[y] && row.green[x] == row.green[y] && row.blue[x] == row.blue[y];
}

}  // namespace

void addSteadyTerm(double weight, const SourceRow& row, const RowBefore& before, RowErrors& errors)
{
    for (int x = 0; x < rowPixels; ++x) {
        if (!stillAt(row, before.source, x)) continue;
        // Columns first to last are the run of equal pixels that holds x;
        // the edge between columns e - 1 and e reaches the columns from
        // e - 1 - edgeReach to e + edgeReach.
        int first = x, last = x;
        while (first > 0 && samePixels(row, first - 1, x)) --first;
        while (last < rowPixels - 1 && samePixels(row, last + 1, x)) ++last;
        bool nearEdge = false;
        for (int e = std::max(1, first - edgeReach); e <= std::min(rowPixels - 1, last + edgeReach + 1); ++e)
            nearEdge = nearEdge || strongEdgeBefore(row, e);
        double w = nearEdge ? edgeWeightFactor * weight : weight;
        const Rgb4& shown = before.shown[x];
        int shownBefore[3] = {shown.red & 15, shown.green & 15, shown.blue & 15};
        for (int c = 0; c < 3; ++c)
            for (int value = 0; value < 16; ++value) {
                std::uint16_t& error = errors.pixel[x].component[c][value];
                int term = steadyCost(row.depth, w, shownBefore[c], componentMove(row, before.source, c, x), value);
                error = static_cast<std::uint16_t>(std::min(maxComponentCost, error + term));
            }
    }
}

SteadyTerm::SteadyTerm(SourceDepth depth, double weight)
    : depth_(depth), lines_(static_cast<std::size_t>(lineCount(stillBelow(depth))))
{
    int below = stillBelow(depth);
    for (bool nearEdge : {false, true})
        for (int before = 0; before < 16; ++before)
            for (int moved = 1 - below; moved < below; ++moved)
                for (int value = 0; value < 16; ++value)
                    lines_[static_cast<std::size_t>(lineIndex(below, nearEdge, before, moved))][value] =
                        steadyCost(depth, nearEdge ? edgeWeightFactor * weight : weight, before, moved, value);
}

namespace {

// A column's line of errors with its line of the term added, the sum kept
// at most maxComponentCost. The costs stay below 2^15, so signed lanes
// serve (SSE2 has their minimum), eight to a vector as every x86 has them.
using Lanes = std::int16_t __attribute__((vector_size(16)));

void addLines(std::uint16_t (&errors)[16], const std::uint16_t* plain, const std::uint16_t* term)
{
    const Lanes most = Lanes{} + maxComponentCost;
    for (int half = 0; half < 16; half += 8) {
        Lanes sum, add;
        std::memcpy(&sum, plain + half, sizeof sum);
        std::memcpy(&add, term + half, sizeof add);
        sum += add;
        sum = sum > most ? most : sum;
        std::memcpy(errors + half, &sum, sizeof sum);
    }
}

using Bytes = std::uint8_t __attribute__((vector_size(16)));

Bytes bytesAt(const std::uint8_t* from)
{
    Bytes bytes;
    std::memcpy(&bytes, from, sizeof bytes);
    return bytes;
}

Bytes distance(Bytes a, Bytes b) { return a > b ? a - b : b - a; }
Bytes larger(Bytes a, Bytes b) { return a > b ? a : b; }

// At each column x from 1, the largest step of a component from column
// x - 1, sixteen columns at a time (the last sixteen again at the end).
void columnSteps(const SourceRow& row, std::uint8_t (&step)[rowPixels])
{
    step[0] = 0;
    for (int x = 1; x < rowPixels; x += 16) {
        x = std::min(x, rowPixels - 16);
        Bytes most = distance(bytesAt(row.red + x), bytesAt(row.red + x - 1));
        most = larger(most, distance(bytesAt(row.green + x), bytesAt(row.green + x - 1)));
        most = larger(most, distance(bytesAt(row.blue + x), bytesAt(row.blue + x - 1)));
        std::memcpy(step + x, &most, sizeof most);
    }
}

// Which columns are near a strong edge, as addSteadyTerm finds them: a run
// of equal pixels is near when its first column lies within edgeReach past
// an edge (the pass going right) or its last within edgeReach before one
// (the pass going left).
void markNearEdges(const SourceRow& row, bool (&nearEdge)[rowPixels])
{
    std::uint8_t step[rowPixels];
    columnSteps(row, step);
    int strong = strongEdgeStep(row.depth);
    bool near = false;
    for (int x = 0, lastEdge = -rowPixels; x < rowPixels; ++x) {
        if (step[x] >= strong) lastEdge = x;
        if (x == 0 || step[x] != 0) near = x - lastEdge <= edgeReach;
        nearEdge[x] = near;
    }
    for (int x = rowPixels - 1, nextEdge = 2 * rowPixels; x >= 0; --x) {
        bool runEnds = x == rowPixels - 1 || step[x + 1] != 0;
        if (x < rowPixels - 1 && step[x + 1] >= strong) nextEdge = x + 1;
        if (runEnds) near = nextEdge - x <= edgeReach + 1;
        nearEdge[x] = nearEdge[x] || near;
    }
}

// One pass: each column's plain lines from the target, the term's from the
// row's move and what was shown; the line of zeros where the row moved, by
// a mask rather than a branch, as still and moved columns mix at random in
// noise.
template <SourceDepth Depth, std::size_t Targets>
void copySteadyErrors(const std::array<std::array<std::uint16_t, 16>, Targets>& plain, const SteadyTerm& steady,
                      const SourceRow& target, const SourceRow& row, const RowBefore& before, RowErrors& errors)
{
    constexpr int below = stillBelow(Depth);
    const std::array<std::uint16_t, 16>* lines = steady.lines();
    bool nearEdge[rowPixels];
    markNearEdges(row, nearEdge);
    const SourceRow& then = before.source;
    for (int x = 0; x < rowPixels; ++x) {
        int red = row.red[x] - then.red[x], green = row.green[x] - then.green[x], blue = row.blue[x] - then.blue[x];
        int still = -(std::max({std::abs(red), std::abs(green), std::abs(blue)}) < below);  // every bit, or none
        const Rgb4& shown = before.shown[x];
        auto term = [&](int shownBefore, int moved) {
            return lines[SteadyTerm::lineIndex(below, nearEdge[x], shownBefore & 15, moved) & still].data();
        };
        auto& component = errors.pixel[x].component;
        addLines(component[componentRed], plain[target.red[x] % Targets].data(), term(shown.red, red));
        addLines(component[componentGreen], plain[target.green[x] % Targets].data(), term(shown.green, green));
        addLines(component[componentBlue], plain[target.blue[x] % Targets].data(), term(shown.blue, blue));
    }
}

}  // namespace

void steadyRowErrors(const SteadyTerm& steady, const SourceRow& target, const SourceRow& row, const RowBefore& before,
                     RowErrors& errors)
{
    if (target.depth == SourceDepth::eightBits)
        copySteadyErrors<SourceDepth::eightBits>(eightBitLines, steady, target, row, before, errors);
    else
        copySteadyErrors<SourceDepth::fiveBits>(fiveBitLines, steady, target, row, before, errors);
}
