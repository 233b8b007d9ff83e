#include "encoder/row_coder.h"

#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"
#include "encoder/pixel_coder.h"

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

RowCoder::RowCoder(CoderKind kind, bool dither)
    : kind_(kind), dither_(dither), errors_(std::make_unique<RowErrors>()),
      optimal_(kind == CoderKind::optimal ? std::make_unique<OptimalCoder>() : nullptr)
{
}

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

void RowCoder::codeRow(const SourceRow& row, int y, CodeRow& codes, ShownRow& shown)
{
    switch (kind_) {
    case CoderKind::greedy: codeGreedily(row, y, dither_, codes, shown); return;
    case CoderKind::pixel:
        rowErrors(row, *errors_);
        codePixelByPixel(*errors_, rowPixels, codes, shown);
        return;
    case CoderKind::optimal:
        rowErrors(row, *errors_);
        optimal_->codeRow(*errors_, rowPixels, codes, shown);
        return;
    }
}
