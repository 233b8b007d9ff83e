#include "tarvmake/picture_error.h"

#include "format/tarvex_decoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarvmake {

double shownSquaredError(const FrameImage& image, const std::uint8_t* rgb, int height)
{
    double sum = 0;
    CodeRow codes;
    ColourRow shown;
    for (int y = 0; y < height; ++y) {
        unpackPlaneRow(image.rows[y], codes);
        decodeHamRow(codes, shown);
        const std::uint8_t* row = rgb + static_cast<std::size_t>(3 * rowPixels) * y;
        std::int64_t rowSum = 0;
        for (int x = 0; x < rowPixels; ++x) {
            const Rgb4& c = shown.pixel[x];
            int dr = 17 * c.red - row[3 * x], dg = 17 * c.green - row[3 * x + 1], db = 17 * c.blue - row[3 * x + 2];
            rowSum += dr * dr + dg * dg + db * db;
        }
        sum += static_cast<double>(rowSum);
    }
    return sum;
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

std::string PsnrMean::summary() const
{
    if (measured_ == 0) return "every frame shown exactly (" + frames(exact_) + ")";
    char mean[40];
    std::snprintf(mean, sizeof mean, "mean PSNR %.2f dB over ", sum_ / static_cast<double>(measured_));
    return mean + frames(measured_) + (exact_ > 0 ? ", " + std::to_string(exact_) + " more shown exactly" : "");
}

std::string frameLine(std::int64_t index, std::optional<double> psnr)
{
    char line[80];
    if (psnr)
        std::snprintf(line, sizeof line, "frame %lld: PSNR %.2f dB", static_cast<long long>(index + 1), *psnr);
    else
        std::snprintf(line, sizeof line, "frame %lld: shown exactly", static_cast<long long>(index + 1));
    return line;
}

}  // namespace tarvmake
