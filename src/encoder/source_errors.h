#pragma once
// What showing each 4-bit value of a component costs at every column of a
// source row: the squared distance to the source at its own precision, a
// shown value v standing for 17 v on 8 bits (31 v / 15 on 5 bits). The
// coders that choose codes by cost (pixel by pixel, or the best row) read
// these tables and nothing else of the source.

#include "encoder/picture.h"

#include <array>
#include <cstdint>
#include <vector>

// tarvmake's frames carry 8 bits a component, an AVI's pixel words 5.
enum class SourceDepth : std::uint8_t { eightBits, fiveBits };

// One row of the source picture, component by component.
struct SourceRow {
    SourceDepth depth;
    std::uint8_t red[rowPixels];
    std::uint8_t green[rowPixels];
    std::uint8_t blue[rowPixels];
};

// 320 pixels of three bytes each, red first.
void sourceRowFromRgb24(const std::uint8_t* rgb, SourceRow& row);
// 320 little-endian pixel words, 0RRRRRGGGGGBBBBB.
void sourceRowFromRgb555(const std::uint8_t* words, SourceRow& row);

// The errors are scaled so that a pixel's error, the sum of its three
// components', stays below 2^14: the best row's costs then fit 16-bit
// lanes (see optimal_coder.h). 8 bits: ((17 v - t)^2 + 6) / 12, at most
// 5419; 5 bits: ((31 v - 15 t)^2 + 20) / 40, at most 5406.
inline constexpr int maxPixelError = 3 * 5419;
static_assert(maxPixelError < 1 << 14);

constexpr std::uint16_t componentError(SourceDepth depth, int target, int value)
{
    int distance = depth == SourceDepth::eightBits ? 17 * value - target : 31 * value - 15 * target;
    return static_cast<std::uint16_t>(depth == SourceDepth::eightBits ? (distance * distance + 6) / 12
                                                                       : (distance * distance + 20) / 40);
}

// The plain squared distance, unscaled: the measure that the scaling's
// rounding is checked against.
constexpr std::uint32_t exactComponentError(SourceDepth depth, int target, int value)
{
    int distance = depth == SourceDepth::eightBits ? 17 * value - target : 31 * value - 15 * target;
    return static_cast<std::uint32_t>(distance * distance);
}

inline constexpr int componentRed = 0, componentGreen = 1, componentBlue = 2;

// One column: for each component (red, green, blue) the error of every
// value, a 32-byte line each so that one vector holds it.
struct PixelErrors {
    alignas(32) std::uint16_t component[3][16];
};

struct RowErrors {
    PixelErrors pixel[rowPixels];
};

void rowErrors(const SourceRow& row, RowErrors& errors);

// ---- The steady term, which keeps still parts of a movie still: at a
// column whose source moved by less than `stillBelow` in every component
// since the frame before (8 on 8 bits, 1 on 5), each component's errors
// gain weight x the squared distance of the value to the one the display
// showed there in that frame moved by as much as the source component moved,
// on the scale of componentError. What it holds is the change of the shown
// colour that the source's own change does not ask for: a slow fade or a
// slow pan moves the shown colours with it, noise does not. Within
// `edgeReach` columns of a strong edge along the row, where a HAM6 row's
// fringes form and re-form from frame to frame, the weight is
// `edgeWeightFactor` times as much, and along all of a run of equal pixels
// of which one column is that near: a run's errors stay equal from column
// to column, as the optimal coder's shared tables need. It stays a sum of
// one term per component, as the coders' costs must. A cost is kept at
// most maxComponentCost, so that a pixel's still fits 14 bits.
inline constexpr int maxComponentCost = ((1 << 14) - 1) / 3;
static_assert(maxPixelError <= 3 * maxComponentCost);

constexpr int stillBelow(SourceDepth depth) { return depth == SourceDepth::eightBits ? 8 : 1; }

// A strong edge lies between two neighbouring columns whose source differs
// by at least this much in some component (64 on 8 bits, 8 on 5).
constexpr int strongEdgeStep(SourceDepth depth) { return depth == SourceDepth::eightBits ? 64 : 8; }
inline constexpr int edgeReach = 3;
inline constexpr int edgeWeightFactor = 8;

// The term at a weight for a component shown before at `shownBefore`
// whose source moved by `moved` (less than stillBelow either way), at
// `value`; at most maxComponentCost.
std::uint16_t steadyCost(SourceDepth depth, double weight, int shownBefore, int moved, int value);

// The frame before at a row: its source and what the display showed.
struct RowBefore {
    const SourceRow& source;
    const Rgb4* shown;  // 320 colours
};

// Adds the steady term at a weight to the errors of a row whose source is
// `row`: the plain form, which the coders' own is checked against.
void addSteadyTerm(double weight, const SourceRow& row, const RowBefore& before, RowErrors& errors);

// The term's 16 costs for each weight (away from an edge and near one),
// value shown before and move of the source (15 KiB on 8 bits), so that a
// column's term is a line to add: none where the source moved.
class SteadyTerm {
public:
    SteadyTerm(SourceDepth depth, double weight);
    SourceDepth depth() const { return depth_; }

    // Where a still column's line is: `moved` is less than `stillBelow`
    // either way. The first line, all 0, is for a column whose source moved.
    static constexpr int lineIndex(int stillBelow, bool nearEdge, int shownBefore, int moved)
    {
        return (nearEdge * 16 + shownBefore) * (2 * stillBelow - 1) + moved + stillBelow;
    }
    static constexpr int lineCount(int stillBelow) { return lineIndex(stillBelow, true, 15, stillBelow - 1) + 1; }
    const std::array<std::uint16_t, 16>* lines() const { return lines_.data(); }

private:
    SourceDepth depth_;
    std::vector<std::array<std::uint16_t, 16>> lines_;
};

// The errors of `target` (the row's source, or the source with the error
// diffused from the row above) with the steady term where `row` stayed
// still: rowErrors and addSteadyTerm in one pass. The term's depth is the
// rows'.
void steadyRowErrors(const SteadyTerm& steady, const SourceRow& target, const SourceRow& row, const RowBefore& before,
                     RowErrors& errors);

// The error of showing the colour at a column.
inline int shownError(const PixelErrors& errors, Rgb4 shown)
{
    return errors.component[componentRed][shown.red] + errors.component[componentGreen][shown.green] +
           errors.component[componentBlue][shown.blue];
}

// The colour the display shows at each column, which the cost-driven coders
// give back beside the codes.
struct ShownRow {
    Rgb4 pixel[rowPixels];
};

// Base colours hold components of one half only: all 0 or 10 (indices 0
// to 7) or all 5 or 15 (8 to 15); bit 2, 1, 0 of the index raise red,
// green, blue to the half's higher value.
inline int baseHalf(int value) { return value == 0 || value == 10 ? 0 : value == 5 || value == 15 ? 1 : -1; }
inline bool isBaseColour(Rgb4 c)
{
    int half = baseHalf(c.red);
    return half >= 0 && baseHalf(c.green) == half && baseHalf(c.blue) == half;
}
inline HamCode baseColourCode(Rgb4 c)
{
    return static_cast<HamCode>(8 * baseHalf(c.red) + (c.red >= 10) * 4 + (c.green >= 10) * 2 + (c.blue >= 10));
}
