#include "encoder/row_coder.h"

#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"
#include "encoder/pixel_coder.h"

#include <algorithm>
#include <cmath>

std::optional<CoderKind> coderKindNamed(std::string_view name)
{
    if (name == "greedy") return CoderKind::greedy;
    if (name == "pixel") return CoderKind::pixel;
    if (name == "optimal") return CoderKind::optimal;
    return std::nullopt;
}

const char* coderName(CoderKind kind)
{
    switch (kind) {
    case CoderKind::greedy: return "greedy";
    case CoderKind::pixel: return "pixel";
    case CoderKind::optimal: return "optimal";
    }
    return "";
}

RowCoder::RowCoder(CoderKind kind, const CoderSettings& settings)
    : kind_(kind), settings_(settings),
      steady_(settings.steady > 0 ? std::make_unique<SteadyTerm>(SourceDepth::eightBits, settings.steady) : nullptr),
      errors_(std::make_unique<RowErrors>()),
      optimal_(kind == CoderKind::optimal ? std::make_unique<OptimalCoder>() : nullptr)
{
}

namespace {

CoderSettings dithering(bool dither)
{
    CoderSettings settings;
    settings.dither = dither;
    return settings;
}

}  // namespace

RowCoder::RowCoder(CoderKind kind, bool dither) : RowCoder(kind, dithering(dither)) {}

namespace {

// Greedy codes the source as the converters do: 5-bit pixel words (an 8-bit
// source quantised as tarvmake makes the converters' words), each component
// then losing its lowest bit (raised on the checkerboard's squares with
// dithering).
void codeGreedily(const SourceRow& row, int y, bool dither, CodeRow& codes, ShownRow& shown)
{
    std::uint8_t words[rowInputBytes];
    for (int x = 0; x < rowPixels; ++x) {
        if (row.depth == SourceDepth::eightBits)
            putQuantisedPixel(words, x, row.red[x], row.green[x], row.blue[x]);
        else
            putPixelWord(words, x, row.red[x], row.green[x], row.blue[x]);
    }
    ComponentRow reduced;
    reduceRow(words, static_cast<std::int16_t>(y), dither, reduced);
    encodeHamRow(reduced, codes, [&](int x, Rgb4 colour) { shown.pixel[x] = colour; });
}

}  // namespace

namespace {

int topValue(SourceDepth depth) { return depth == SourceDepth::eightBits ? 255 : 31; }

// A shown 4-bit value at the source's precision (31 v / 15 on 5 bits).
int shownLevel(SourceDepth depth, int value) { return depth == SourceDepth::eightBits ? 17 * value : (31 * value + 7) / 15; }

bool insideRows(const PictureArea& area, int y) { return y >= area.top && y < area.top + area.height; }

}  // namespace

const SourceRow& RowCoder::diffusedTarget(const SourceRow& row, int y)
{
    if (settings_.diffuse <= 0 || remainingRow_ != y - 1 || !insideRows(settings_.area, y)) return row;
    auto share = static_cast<int>(std::lround(settings_.diffuse * 256));
    int top = topValue(row.depth), left = std::max(0, settings_.area.left);
    int right = std::min(rowPixels, settings_.area.left + settings_.area.width);
    target_ = row;
    std::uint8_t* targets[3] = {target_.red, target_.green, target_.blue};
    for (int c = 0; c < 3; ++c)
        for (int x = left; x < right; ++x)
            targets[c][x] = static_cast<std::uint8_t>(std::clamp(targets[c][x] + ((share * remaining_[c][x] + 128) >> 8), 0, top));
    return target_;
}

void RowCoder::keepRemainingError(const SourceRow& target, const ShownRow& shown, int y)
{
    if (settings_.diffuse <= 0) return;
    for (int x = 0; x < rowPixels; ++x) {
        const Rgb4& c = shown.pixel[x];
        remaining_[componentRed][x] = static_cast<std::int16_t>(target.red[x] - shownLevel(target.depth, c.red));
        remaining_[componentGreen][x] = static_cast<std::int16_t>(target.green[x] - shownLevel(target.depth, c.green));
        remaining_[componentBlue][x] = static_cast<std::int16_t>(target.blue[x] - shownLevel(target.depth, c.blue));
    }
    remainingRow_ = y;
}

void RowCoder::repeatRow(const SourceRow& row, int y, const ShownRow& shown)
{
    keepRemainingError(diffusedTarget(row, y), shown, y);
}

void RowCoder::codeRow(const SourceRow& row, int y, CodeRow& codes, ShownRow& shown, const RowBefore* before)
{
    if (kind_ == CoderKind::greedy) {
        codeGreedily(row, y, settings_.dither, codes, shown);
        return;
    }
    const SourceRow& target = diffusedTarget(row, y);
    if (before && steady_ && row.depth == steady_->depth())
        steadyRowErrors(*steady_, target, row, *before, *errors_);
    else
        rowErrors(target, *errors_);
    if (kind_ == CoderKind::pixel)
        codePixelByPixel(*errors_, rowPixels, codes, shown);
    else
        optimal_->codeRow(*errors_, rowPixels, codes, shown);
    keepRemainingError(target, shown, y);
}
