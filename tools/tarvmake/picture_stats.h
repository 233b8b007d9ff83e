#pragma once
// How near a coded frame's picture comes to the frame: what a HAM6 display
// shows of it (each 4-bit value v as 17 v) against the frame's 8-bit rows,
// as a squared error and as PSNR, and the mean PSNR of a movie's frames.

#include "encoder/picture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvmake {

// The picture as the display shows it: 320 x height RGB triples, each
// 4-bit value v as 17 v.
void shownPicture(const FrameImage& image, int height, std::uint8_t* shown);

// The sum of the squared differences of every component of two pictures
// of 320 x height triples.
double squaredError(const std::uint8_t* shown, const std::uint8_t* rgb, int height);

// The squared error after both pictures are blurred by a Gaussian of sigma
// one pixel (seven taps, the edge pixels held beyond the edges): the error
// of what is seen from a little way off, where a fine texture evens out
// and flat patches of a false colour stay. Holds its scratch rows.
class BlurredError {
public:
    explicit BlurredError(int height);
    double of(const std::uint8_t* shown, const std::uint8_t* rgb);

private:
    int height_;
    std::vector<float> difference_, across_;
};

// Flicker: of the steps of a pixel from one frame to the next, the share
// where the shown colour moves by more than 34 (two 4-bit levels) in its
// largest component while the source moves by less than 8 in every one.
class FlickerCount {
public:
    explicit FlickerCount(int height);
    // The next frame in the movie's order.
    void add(const std::uint8_t* shown, const std::uint8_t* rgb);
    // In percent; none before the second frame.
    std::optional<double> percent() const;

private:
    std::vector<std::uint8_t> shownBefore_, rgbBefore_;
    std::int64_t steps_ = 0, flickers_ = 0;
    bool started_ = false;
};

// The PSNR in dB of a frame of `height` rows, none when it is shown exactly.
std::optional<double> framePsnr(double squaredError, int height);

// The frames' PSNR in the movie's order: the mean of those not shown
// exactly, which are counted apart.
class PsnrMean {
public:
    void add(std::optional<double> psnr);
    // The mean of those measured, if any were.
    std::optional<double> mean() const;
    // "mean PSNR 31.20 dB over 48 frames, 2 more shown exactly", or
    // "every frame shown exactly (50 frames)".
    std::string summary() const;

private:
    double sum_ = 0;
    std::int64_t measured_ = 0, exact_ = 0;
};

// "frame 7: PSNR 30.81 dB, blurred 36.02 dB" or "frame 7: shown exactly",
// frames counted from 1.
std::string frameLine(std::int64_t index, std::optional<double> psnr, std::optional<double> blurred);

// What --stats tells of a movie: the mean PSNR, the mean blurred PSNR and
// the flicker.
class PictureStats {
public:
    explicit PictureStats(int height) : flicker_(height) {}
    // The next frame in the movie's order: its PSNR and blurred PSNR (none
    // when shown exactly) and its pictures.
    void add(std::optional<double> psnr, std::optional<double> blurred, const std::uint8_t* shown, const std::uint8_t* rgb);
    // "mean PSNR 31.20 dB over 48 frames, blurred 36.10 dB, flicker 0.120 %"
    std::string summary() const;

private:
    PsnrMean plain_, blurred_;
    FlickerCount flicker_;
};

}  // namespace tarvmake
