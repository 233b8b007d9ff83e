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

RowCoder::RowCoder(CoderKind kind, bool dither)
    : kind_(kind), dither_(dither), errors_(std::make_unique<RowErrors>()),
      optimal_(kind == CoderKind::optimal ? std::make_unique<OptimalCoder>() : nullptr)
{
}

namespace {

// Greedy codes the source as the converters do: 5-bit pixel words, each
// component then losing its lowest bit (raised on the checkerboard's
// squares with dithering). An 8-bit component keeps its top five bits.
void codeGreedily(const SourceRow& row, int y, bool dither, CodeRow& codes, ShownRow& shown)
{
    int drop = row.depth == SourceDepth::eightBits ? 3 : 0;
    std::uint8_t words[rowInputBytes];
    for (int x = 0; x < rowPixels; ++x) {
        unsigned word = unsigned{row.red[x]} >> drop << 10 | unsigned{row.green[x]} >> drop << 5 | row.blue[x] >> drop;
        words[2 * x] = static_cast<std::uint8_t>(word);
        words[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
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
