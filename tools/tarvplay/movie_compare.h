#pragma once
// How close the decoded pictures come to the movie they were converted
// from: the PSNR of every frame and of all of them, against the movie's
// RGB555 pixels widened to 8 bits, so that dithering on and off can be
// judged by numbers.

#include "platform/console.h"
#include "tarvplay/tarvex_file.h"

#include <cstdint>
#include <string>

namespace tarvplay {

// 5 bits to 8, the top bits repeated below: 0 gives 0, 31 gives 255.
inline std::uint8_t widenFiveBits(unsigned value) { return static_cast<std::uint8_t>(value << 3 | value >> 2); }

// 10 log10(255^2 / mean squared error); infinite for identical pictures.
double psnrOf(double squaredErrorSum, std::int64_t values);
std::string psnrText(double psnr);

void compareWithMovie(TarvexFile& tarvex, const std::string& moviePath, Console& out, Console& errors);

}  // namespace tarvplay
