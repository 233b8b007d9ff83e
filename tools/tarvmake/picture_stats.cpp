#include "tarvmake/picture_stats.h"

#include "format/tarvex_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace tarvmake {

void shownPicture(const FrameImage& image, int height, std::uint8_t* shown)
{
    CodeRow codes;
    ColourRow colours;
    for (int y = 0; y < height; ++y) {
        unpackPlaneRow(image.rows[y], codes);
        decodeHamRow(codes, colours);
        std::uint8_t* row = shown + static_cast<std::size_t>(3 * rowPixels) * y;
        for (int x = 0; x < rowPixels; ++x) {
            const Rgb4& c = colours.pixel[x];
            row[3 * x] = displayLevel(c.red);
            row[3 * x + 1] = displayLevel(c.green);
            row[3 * x + 2] = displayLevel(c.blue);
        }
    }
}

double squaredError(const std::uint8_t* shown, const std::uint8_t* rgb, int height)
{
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        std::int64_t rowSum = 0;
        for (std::size_t i = 3 * rowPixels * static_cast<std::size_t>(y), end = i + 3 * rowPixels; i < end; ++i) {
            int d = shown[i] - rgb[i];
            rowSum += d * d;
        }
        sum += static_cast<double>(rowSum);
    }
    return sum;
}

namespace {

constexpr int blurReach = 3;

// exp(-k^2 / 2) for k from -3 to 3, summing to 1.
const std::array<float, 2 * blurReach + 1> blurTaps = [] {
    std::array<float, 2 * blurReach + 1> taps{};
    double sum = 0;
    for (int k = -blurReach; k <= blurReach; ++k) sum += std::exp(-k * k / 2.0);
    for (int k = -blurReach; k <= blurReach; ++k) taps[k + blurReach] = static_cast<float>(std::exp(-k * k / 2.0) / sum);
    return taps;
}();

}  // namespace

BlurredError::BlurredError(int height)
    : height_(height), difference_(static_cast<std::size_t>(3 * rowPixels) * height), across_(difference_.size())
{
}

// The blur of the difference is the difference of the blurs: one picture
// to blur, along the rows and then down the columns.
double BlurredError::of(const std::uint8_t* shown, const std::uint8_t* rgb)
{
    for (std::size_t i = 0; i < difference_.size(); ++i) difference_[i] = static_cast<float>(shown[i] - rgb[i]);
    auto at = [](int i, int size) { return std::clamp(i, 0, size - 1); };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < rowPixels; ++x)
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int k = -blurReach; k <= blurReach; ++k)
                    sum += blurTaps[k + blurReach] * difference_[(static_cast<std::size_t>(y) * rowPixels + at(x + k, rowPixels)) * 3 + c];
                across_[(static_cast<std::size_t>(y) * rowPixels + x) * 3 + c] = sum;
            }
    double total = 0;
    for (int y = 0; y < height_; ++y)
        for (int i = 0; i < 3 * rowPixels; ++i) {
            float sum = 0;
            for (int k = -blurReach; k <= blurReach; ++k)
                sum += blurTaps[k + blurReach] * across_[static_cast<std::size_t>(at(y + k, height_)) * 3 * rowPixels + i];
            total += static_cast<double>(sum) * sum;
        }
    return total;
}

FlickerCount::FlickerCount(int height)
    : shownBefore_(static_cast<std::size_t>(3 * rowPixels) * height), rgbBefore_(shownBefore_.size())
{
}

namespace {

int largestMove(const std::uint8_t* a, const std::uint8_t* b)
{
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

}  // namespace

void FlickerCount::add(const std::uint8_t* shown, const std::uint8_t* rgb)
{
    if (started_) {
        for (std::size_t i = 0; i < shownBefore_.size(); i += 3)
            flickers_ += largestMove(shown + i, &shownBefore_[i]) > 34 && largestMove(rgb + i, &rgbBefore_[i]) < 8;
        steps_ += static_cast<std::int64_t>(shownBefore_.size() / 3);
    }
    std::copy_n(shown, shownBefore_.size(), shownBefore_.begin());
    std::copy_n(rgb, rgbBefore_.size(), rgbBefore_.begin());
    started_ = true;
}

std::optional<double> FlickerCount::percent() const
{
    if (steps_ == 0) return std::nullopt;
    return 100.0 * static_cast<double>(flickers_) / static_cast<double>(steps_);
}

std::optional<double> framePsnr(double squaredError, int height)
{
    if (squaredError == 0) return std::nullopt;
    double samples = 3.0 * rowPixels * height;
    return 10 * std::log10(255.0 * 255.0 * samples / squaredError);
}

void PsnrMean::add(std::optional<double> psnr)
{
    if (!psnr) {
        ++exact_;
        return;
    }
    sum_ += *psnr;
    ++measured_;
}

namespace {

std::string frames(std::int64_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

}  // namespace

std::optional<double> PsnrMean::mean() const
{
    if (measured_ == 0) return std::nullopt;
    return sum_ / static_cast<double>(measured_);
}

std::string PsnrMean::summary() const
{
    if (measured_ == 0) return "every frame shown exactly (" + frames(exact_) + ")";
    char mean[40];
    std::snprintf(mean, sizeof mean, "mean PSNR %.2f dB over ", sum_ / static_cast<double>(measured_));
    return mean + frames(measured_) + (exact_ > 0 ? ", " + std::to_string(exact_) + " more shown exactly" : "");
}

std::string frameLine(std::int64_t index, std::optional<double> psnr, std::optional<double> blurred)
{
    char line[80];
    if (psnr)
        std::snprintf(line, sizeof line, "frame %lld: PSNR %.2f dB, blurred %.2f dB", static_cast<long long>(index + 1),
                      *psnr, blurred.value_or(0));
    else
        std::snprintf(line, sizeof line, "frame %lld: shown exactly", static_cast<long long>(index + 1));
    return line;
}

void PictureStats::add(std::optional<double> psnr, std::optional<double> blurred, const std::uint8_t* shown,
                       const std::uint8_t* rgb)
{
    plain_.add(psnr);
    blurred_.add(blurred);
    flicker_.add(shown, rgb);
}

std::string PictureStats::summary() const
{
    std::string text = plain_.summary();
    char more[80];
    if (std::optional<double> mean = blurred_.mean()) {
        std::snprintf(more, sizeof more, ", blurred %.2f dB", *mean);
        text += more;
    }
    if (std::optional<double> percent = flicker_.percent()) {
        std::snprintf(more, sizeof more, ", flicker %.3f %%", *percent);
        text += more;
    }
    return text;
}

}  // namespace tarvmake
