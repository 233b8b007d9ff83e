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

class RowCoder {
public:
    // `dither`: greedy's checkerboard, which the other coders do not use.
    explicit RowCoder(CoderKind kind, bool dither = false);

    // Codes row y of a picture (greedy's checkerboard depends on y).
    void codeRow(const SourceRow& row, int y, CodeRow& codes, ShownRow& shown);

private:
    CoderKind kind_;
    bool dither_;
    std::unique_ptr<RowErrors> errors_;
    std::unique_ptr<OptimalCoder> optimal_;
};
