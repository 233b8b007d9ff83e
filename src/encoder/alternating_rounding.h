#pragma once
// Revision 1.01's colour reduction: each component drops its lowest bit, and
// where that bit is 1 the component's toggle flips; the pixel is raised one
// step when its toggle has just become 1. Counted per component over the whole
// conversion, the 1st, 3rd, 5th... pixel with the dropped bit set is rounded
// up (15 stays 15) and the 2nd, 4th... is truncated.

#include "encoder/picture.h"

#include <cstdint>

// One toggle per component, 0 or 1. Nothing resets them: they run on across
// pixels, rows, frames and skipped chunks.
struct RoundingToggles {
    std::uint8_t blue, green, red;
};

// One row of 320 pixel words (640 bytes, little-endian) to 4-bit components
// in the lanes the coder takes.
void reduceRowAlternating(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out);

// The forms reduceRowAlternating picks from, for the tests.
void reduceRowAlternatingPortable(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out);
void reduceRowAlternatingAvx2(const std::uint8_t* row, RoundingToggles& toggles, LaneRow& out);
