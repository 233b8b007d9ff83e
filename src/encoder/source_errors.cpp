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

SteadyLines steadyLines(SourceDepth depth, double weight)
{
    // The distance of two shown values on the scale of componentError.
    double step = depth == SourceDepth::eightBits ? 17.0 * 17.0 / 12 : 31.0 * 31.0 / 40;
    SteadyLines lines;
    for (int before = 0; before < 16; ++before)
        for (int value = 0; value < 16; ++value) {
            double cost = std::min<double>(maxComponentCost, weight * step * (value - before) * (value - before));
            lines.line[before][value] = static_cast<std::uint16_t>(std::lround(cost));
        }
    return lines;
}

namespace {

// All 16 lanes of a still column's line added, none of a moved one's: a
// mask rather than a branch, as still and moved columns mix at random in
// noise. The costs stay below 2^15, so signed lanes serve (SSE2 has their
// minimum), eight to a vector as every x86 has them.
using Lanes = std::int16_t __attribute__((vector_size(16)));

void addLine(std::uint16_t (&errors)[16], const std::uint16_t (&line)[16], Lanes mask)
{
    for (int half = 0; half < 16; half += 8) {
        Lanes sum, add;
        std::memcpy(&sum, errors + half, sizeof sum);
        std::memcpy(&add, line + half, sizeof add);
        sum += add & mask;
        sum = sum < maxComponentCost ? sum : maxComponentCost;
        std::memcpy(errors + half, &sum, sizeof sum);
    }
}

// -1 (every bit) where the column is still, 0 where it moved.
std::int16_t stillMask(const SourceRow& row, const SourceRow& before, int x)
{
    int moved = std::max({std::abs(row.red[x] - before.red[x]), std::abs(row.green[x] - before.green[x]),
                          std::abs(row.blue[x] - before.blue[x])});
    return static_cast<std::int16_t>(-(moved < stillBelow(row.depth)));
}

}  // namespace

void addSteadyTerm(const SteadyLines& lines, const SourceRow& row, const RowBefore& before, RowErrors& errors)
{
    for (int x = 0; x < rowPixels; ++x) {
        Lanes mask = Lanes{} + stillMask(row, before.source, x);
        auto& component = errors.pixel[x].component;
        addLine(component[componentRed], lines.line[before.shown[x].red & 15], mask);
        addLine(component[componentGreen], lines.line[before.shown[x].green & 15], mask);
        addLine(component[componentBlue], lines.line[before.shown[x].blue & 15], mask);
    }
}

SteadyErrors::SteadyErrors(SourceDepth depth, double weight) : depth_(depth)
{
    int targets = depth == SourceDepth::eightBits ? 256 : 32;
    SteadyLines steady = steadyLines(depth, weight);
    lines_.resize(static_cast<std::size_t>(16 * targets));
    for (int target = 0; target < targets; ++target)
        for (int before = 0; before < 16; ++before)
            for (int value = 0; value < 16; ++value)
                lines_[16 * target + before][value] = static_cast<std::uint16_t>(
                    std::min<int>(maxComponentCost, componentError(depth, target, value) + steady.line[before][value]));
}

namespace {

template <std::size_t Targets>
void copySteadyErrors(const std::array<std::array<std::uint16_t, 16>, Targets>& plain, const SteadyErrors& steady,
                      const SourceRow& target, const SourceRow& row, const RowBefore& before, RowErrors& errors)
{
    for (int x = 0; x < rowPixels; ++x) {
        bool still = stillMask(row, before.source, x) != 0;
        auto& component = errors.pixel[x].component;
        const Rgb4& shown = before.shown[x];
        auto copy = [&](int c, std::uint8_t value, std::uint8_t shownValue) {
            unsigned t = value % Targets;
            std::memcpy(component[c], still ? steady.line(static_cast<int>(t), shownValue & 15) : plain[t].data(),
                        sizeof component[c]);
        };
        copy(componentRed, target.red[x], shown.red);
        copy(componentGreen, target.green[x], shown.green);
        copy(componentBlue, target.blue[x], shown.blue);
    }
}

}  // namespace

void steadyRowErrors(const SteadyErrors& steady, const SourceRow& target, const SourceRow& row, const RowBefore& before,
                     RowErrors& errors)
{
    if (target.depth == SourceDepth::eightBits)
        copySteadyErrors(eightBitLines, steady, target, row, before, errors);
    else
        copySteadyErrors(fiveBitLines, steady, target, row, before, errors);
}
