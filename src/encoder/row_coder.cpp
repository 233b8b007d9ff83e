#include "encoder/row_coder.h"

#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"
#include "encoder/pixel_coder.h"

#include <array>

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

// Greedy codes the source as the converters do: 5-bit pixel words, each
// component then losing its lowest bit (raised on the checkerboard's
// squares with dithering). An 8-bit component t takes the nearest 5-bit
// level, (31 t + 127) / 255, as tarvmake makes the converters' words.
constexpr auto fiveBitLevels = [] {
    std::array<std::uint8_t, 256> levels{};
    for (int t = 0; t < 256; ++t) levels[t] = static_cast<std::uint8_t>((t * 31 + 127) / 255);
    return levels;
}();

std::uint8_t fiveBits(SourceDepth depth, std::uint8_t value)
{
    return depth == SourceDepth::eightBits ? fiveBitLevels[value] : value;
}

void codeGreedily(const SourceRow& row, int y, bool dither, CodeRow& codes, ShownRow& shown)
{
    std::uint8_t words[rowInputBytes];
    for (int x = 0; x < rowPixels; ++x) {
        unsigned word = unsigned{fiveBits(row.depth, row.red[x])} << 10 | unsigned{fiveBits(row.depth, row.green[x])} << 5 |
                        fiveBits(row.depth, row.blue[x]);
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
