#pragma once
// Source rows for the tests of the cost-driven coders, and what a row of
// codes costs when it is decoded by the HAM6 rules.

#include "encoder/source_errors.h"
#include "format/tarvex_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

using Rgb8 = std::array<std::uint8_t, 3>;

// The given pixels from column 0, black behind them.
inline SourceRow sourceRow(const std::vector<Rgb8>& pixels, SourceDepth depth = SourceDepth::eightBits)
{
    SourceRow row{depth, {}, {}, {}};
    for (std::size_t x = 0; x < pixels.size(); ++x) {
        row.red[x] = pixels[x][0];
        row.green[x] = pixels[x][1];
        row.blue[x] = pixels[x][2];
    }
    return row;
}

inline RowErrors errorsOf(const SourceRow& row)
{
    RowErrors errors;
    rowErrors(row, errors);
    return errors;
}

// The shown colours of the first `width` codes, from the black border.
inline std::vector<Rgb4> decodeCodes(const CodeRow& codes, int width)
{
    std::vector<Rgb4> shown;
    Rgb4 colour{0, 0, 0};
    for (int x = 0; x < width; ++x) shown.push_back(colour = holdAndModify(codes.code[x], colour));
    return shown;
}

inline unsigned decodedError(const RowErrors& errors, const CodeRow& codes, int width)
{
    std::vector<Rgb4> shown = decodeCodes(codes, width);
    unsigned total = 0;
    for (int x = 0; x < width; ++x) total += static_cast<unsigned>(shownError(errors.pixel[x], shown[x]));
    return total;
}

// Rows that probe the coders: noise, drifting colours, hard edges between
// extremes (the largest errors there are), runs of equal pixels of every
// length from 1 to 24 (where the optimal coder's tables repeat), and 5-bit
// rows of each.
enum class RowKind { noise, drift, extremes, runs, noiseFive, driftFive, runsFive };
inline constexpr RowKind allRowKinds[] = {RowKind::noise,     RowKind::drift,     RowKind::extremes, RowKind::runs,
                                          RowKind::noiseFive, RowKind::driftFive, RowKind::runsFive};

// Runs of 1, 2, ... 24 pixels, then 1 again, each of a colour of its own.
inline void fillRuns(std::mt19937& random, std::uint8_t* const (&components)[3], int top)
{
    for (int x = 0, run = 0; x < rowPixels; ++run) {
        std::uint8_t colour[3];
        for (auto& value : colour) value = static_cast<std::uint8_t>(random() % (top + 1));
        for (int i = 0; i <= run % 24 && x < rowPixels; ++i, ++x)
            for (int c = 0; c < 3; ++c) components[c][x] = colour[c];
    }
}

inline SourceRow randomRow(std::mt19937& random, RowKind kind)
{
    bool five = kind == RowKind::noiseFive || kind == RowKind::driftFive || kind == RowKind::runsFive;
    int top = five ? 31 : 255;
    SourceRow row{five ? SourceDepth::fiveBits : SourceDepth::eightBits, {}, {}, {}};
    std::uint8_t* const components[3] = {row.red, row.green, row.blue};
    if (kind == RowKind::runs || kind == RowKind::runsFive) {
        fillRuns(random, components, top);
        return row;
    }
    for (auto* component : components) {
        int value = static_cast<int>(random() % (top + 1));
        for (int x = 0; x < rowPixels; ++x) {
            if (kind == RowKind::noise || kind == RowKind::noiseFive)
                value = static_cast<int>(random() % (top + 1));
            else if (kind == RowKind::extremes)
                value = random() % 3 ? value : top - value;
            else
                value = std::clamp(value + static_cast<int>(random() % 9) - 4, 0, top);
            component[x] = static_cast<std::uint8_t>(kind == RowKind::extremes ? (value > top / 2 ? top : 0) : value);
        }
    }
    return row;
}

// The frame before at a row for the steady term: the source moved by a
// little noise (within the gate but where `moved` picks a column), shown
// colours at random.
struct FrameBefore {
    SourceRow source;
    ShownRow shown;
    RowBefore row() const { return RowBefore{source, shown.pixel}; }
};

inline FrameBefore randomBefore(std::mt19937& random, const SourceRow& row)
{
    FrameBefore before{row, {}};
    int top = row.depth == SourceDepth::eightBits ? 255 : 31, still = stillBelow(row.depth);
    for (std::uint8_t* component : {before.source.red, before.source.green, before.source.blue})
        for (int x = 0; x < rowPixels; ++x) {
            int step = random() % 5 ? static_cast<int>(random() % still) : still + static_cast<int>(random() % 9);
            component[x] = static_cast<std::uint8_t>(std::clamp(component[x] + (random() % 2 ? step : -step), 0, top));
        }
    for (Rgb4& colour : before.shown.pixel)
        colour = Rgb4{static_cast<std::uint8_t>(random() % 16), static_cast<std::uint8_t>(random() % 16),
                      static_cast<std::uint8_t>(random() % 16)};
    return before;
}

// A row's errors with the steady term of the frame before added.
inline RowErrors steadyErrorsOf(const SourceRow& row, const FrameBefore& before, double weight)
{
    RowErrors errors = errorsOf(row);
    addSteadyTerm(weight, row, before.row(), errors);
    return errors;
}

}  // namespace testsupport
