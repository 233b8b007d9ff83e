#pragma once
// The best row by the plain dynamic programme: the cost of every one of the
// 4096 shown colours at every column, each from the cheapest state that one
// code reaches it from, in 64-bit sums. Over fifty times the optimal
// coder's work: the reference that coder is checked and measured against,
// for errors of any size.

#include "encoder/source_errors.h"

#include <cstdint>

struct WidePixelErrors {
    std::uint32_t component[3][16];  // red, green, blue
};

// Codes the first `width` columns (1 to 320; black before column 0) at the
// least total error and returns that total.
std::uint64_t explicitBestRow(const WidePixelErrors* errors, int width, HamCode* codes);
