#pragma once
// One HAM6 coder chosen by name, for a program that codes whole pictures
// row by row: source rows in, codes and shown colours out. Each thread
// keeps its own RowCoder; it holds all its scratch memory (about 0.5 MiB
// for the optimal coder), so coding allocates nothing.

#include "encoder/optimal_coder.h"
#include "encoder/source_errors.h"

#include <memory>
#include <optional>
#include <string_view>

enum class CoderKind { greedy, pixel, optimal };

// "greedy", "pixel" or "optimal"; nothing for any other name.
std::optional<CoderKind> coderKindNamed(std::string_view name);
const char* coderName(CoderKind kind);

// The columns and rows of a frame that hold the picture, the rest black bars.
struct PictureArea {
    int left = 0, width = rowPixels;
    int top = 0, height = maxPictureRows;
};

// How a coder codes beside its rule. The pixel and optimal coders alone
// take the steady term and the diffusion.
struct CoderSettings {
    bool dither = false;  // greedy's checkerboard
    double steady = 0;    // the steady term's weight (source_errors.h), on 8-bit rows; 0 leaves it out
    // Before a row of the picture is coded, this share of the row above's
    // remaining error (target less shown, per component) is added to its
    // source inside the picture, never into the bars; 0 for none.
    double diffuse = 0;
    PictureArea area;
};

class RowCoder {
public:
    RowCoder(CoderKind kind, const CoderSettings& settings);
    // `dither`: greedy's checkerboard; nothing else beside the rule.
    explicit RowCoder(CoderKind kind, bool dither = false);

    // Codes row y of a picture (greedy's checkerboard depends on y; the
    // diffusion takes row y - 1 from the call before when that coded it).
    // `before`: the frame before at row y, for the steady term; none for
    // a movie's first frame.
    void codeRow(const SourceRow& row, int y, CodeRow& codes, ShownRow& shown, const RowBefore* before = nullptr);
    // Row y shown as the frame before showed it, its source being the same:
    // what the diffusion carries on is kept as if the row had been coded.
    void repeatRow(const SourceRow& row, int y, const ShownRow& shown);
    // True when repeatRow gives row y what codeRow would give it but for the
    // steady term: the diffusion carries the same error into it only when
    // every row above it was repeated too.
    bool mayRepeat(int y, int repeatedFromTop) const { return settings_.diffuse <= 0 || repeatedFromTop == y; }
    // Of the row last coded, the optimal coder's columns that it did not
    // need to compute (runs of equal pixels).
    int sharedColumns() const { return kind_ == CoderKind::optimal ? optimal_->sharedColumns() : 0; }

private:
    CoderKind kind_;
    CoderSettings settings_;
    std::unique_ptr<SteadyTerm> steady_;  // with a steady term
    std::unique_ptr<RowErrors> errors_;
    std::unique_ptr<OptimalCoder> optimal_;
    // The diffusion's row above: its remaining error per component, and its y.
    SourceRow target_;
    std::int16_t remaining_[3][rowPixels];
    int remainingRow_ = -2;

    const SourceRow& diffusedTarget(const SourceRow& row, int y);
    void keepRemainingError(const SourceRow& target, const ShownRow& shown, int y);
};
