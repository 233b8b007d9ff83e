#pragma once
// A frame's picture on its way from ffmpeg's scaled 8-bit RGB to the RGB555
// words that the converters take: put in the frame (black around it, or
// cut), then every component quantised to the nearest of 32 levels.

#include "tarvmake/geometry.h"

#include <cstdint>

namespace tarvmake {

inline constexpr int rgbRowBytes = 3 * frameWidth;

// The scaled picture (scaledWidth x scaledHeight RGB triples) into the
// frame's height rows of 320 triples.
void placeFrame(const std::uint8_t* scaled, const Placement& placement, int height, std::uint8_t* frame);

// One row of 320 RGB triples to 320 little-endian words 0RRRRRGGGGGBBBBB.
void quantiseRow(const std::uint8_t* rgb, std::uint8_t* words);

}  // namespace tarvmake
