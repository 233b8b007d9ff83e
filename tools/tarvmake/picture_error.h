#pragma once
// How near a coded frame's picture comes to the frame: what a HAM6 display
// shows of it (each 4-bit value v as 17 v) against the frame's 8-bit rows,
// as a squared error and as PSNR, and the mean PSNR of a movie's frames.

#include "encoder/picture.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvmake {

// The sum of the squared differences of every component of rows 0 to height - 1.
double shownSquaredError(const FrameImage& image, const std::uint8_t* rgb, int height);

// The PSNR in dB of a frame of `height` rows, none when it is shown exactly.
std::optional<double> framePsnr(double squaredError, int height);

// The frames' PSNR in the movie's order: the mean of those not shown
// exactly, which are counted apart.
class PsnrMean {
public:
    void add(std::optional<double> psnr);
    // "mean PSNR 31.20 dB over 48 frames, 2 more shown exactly", or
    // "every frame shown exactly (50 frames)".
    std::string summary() const;

private:
    double sum_ = 0;
    std::int64_t measured_ = 0, exact_ = 0;
};

// "frame 7: PSNR 30.81 dB" or "frame 7: shown exactly", frames counted from 1.
std::string frameLine(std::int64_t index, std::optional<double> psnr);

}  // namespace tarvmake
