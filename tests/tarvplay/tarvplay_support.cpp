#include "tarvplay_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace testsupport {

// Gradients, noise, white and black specks: every kind of HAM6 code, and
// odd 5-bit values for the dithering to round.
static Picture testFrame(int height, int frame)
{
    Picture words(static_cast<std::size_t>(rowPixels * height));
    std::uint32_t noise = 12345u + 977u * static_cast<std::uint32_t>(frame);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < rowPixels; ++x) {
            noise = noise * 1103515245u + 12345u;
            unsigned n = noise >> 16;
            std::uint16_t word = rgb555(x / 10 + frame, y * 3 + frame, x < 160 ? 31 - x / 6 : n);
            if ((x * 7 + y * 13 + frame) % 97 == 0) word = rgb555(31, 31, 31);
            if ((x * 5 + y * 11 + frame) % 89 == 0) word = 0;
            if (y % 9 == 4) word = static_cast<std::uint16_t>(n & 0x7FFF);
            words[static_cast<std::size_t>(rowPixels * y + x)] = word;
        }
    }
    return words;
}

static Bytes testSound(std::size_t samples)
{
    Bytes bytes(samples);
    for (std::size_t i = 0; i < samples; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    return bytes;
}

ConvertedMovie convertTestMovie(const TestMovie& movie, bool dither)
{
    ConvertedMovie converted;
    converted.avi = converted.space.path("movie.avi");
    converted.wav = converted.space.path("sound.wav");
    converted.tarvex = converted.space.path("movie.trv");

    MovieHeader header;
    header.frames = movie.frames;
    header.height = movie.height;
    header.topDown = movie.topDown;
    RiffBuilder riff;
    beginMovie(riff, header);
    for (int f = 0; f < movie.frames; ++f) {
        converted.frames.push_back(testFrame(movie.height, f));
        addChunk(riff, "00dc", frameData(converted.frames.back(), movie.height, movie.topDown));
    }
    EXPECT_TRUE(writeFileBytes(converted.avi, finishRiff(riff)));

    std::size_t perFrame = movie.sampleRate / 25 * movie.channels;
    converted.wavBytes = wavFile(movie.sampleRate, movie.channels, testSound(perFrame * (movie.frames + 1)));
    EXPECT_TRUE(writeFileBytes(converted.wav, converted.wavBytes));

    std::string answers = "y\n" + converted.wav + "\n" + converted.tarvex + "\n" + (dither ? "y" : "n") + "\n";
    ProgramResult run = runProgram(TARVCONV_PATH, {converted.avi}, answers);
    EXPECT_EQ(run.status, 0) << run.output;
    return converted;
}

DecodedFile decodeTarvexBytes(const Bytes& file)
{
    DecodedFile decoded{};
    HeaderProblem problem = decodeTarvexHeader(file.data(), static_cast<std::int64_t>(file.size()), decoded.header);
    EXPECT_EQ(problem, HeaderProblem::none) << headerProblemText(problem, decoded.header, 0);
    decoded.layout = recordLayout(decoded.header, static_cast<std::int64_t>(file.size()));
    auto picture = std::make_unique<DecodedPicture>();
    auto sound = std::make_unique<DecodedSound>();
    for (std::int64_t f = 0; f < decoded.layout.wholeRecords; ++f) {
        const std::uint8_t* record = file.data() + recordOffset(decoded.layout, f);
        decodePicture(record, decoded.header, *picture);
        Components colours;
        for (int y = 0; y < decoded.header.height; ++y)
            colours.insert(colours.end(), picture->rows[y].pixel, picture->rows[y].pixel + rowPixels);
        decoded.pictures.push_back(colours);
        decodeSound(record, decoded.header, *sound);
        decoded.sounds.emplace_back(reinterpret_cast<const std::uint8_t*>(sound->samples),
                                    reinterpret_cast<const std::uint8_t*>(sound->samples) + sound->count);
    }
    return decoded;
}

std::string describeColour(Rgb4 colour)
{
    // Appended to a string that exists: "(" + std::string gives gcc 12 at -O3
    // a false -Wrestrict inside libstdc++.
    std::string text(1, '(');
    text += std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " + std::to_string(colour.blue) + ")";
    return text;
}

// The decoded pixels that may stand under the centre of shown pixel `at` of
// `shown`, for a picture of `pixels` pixels across that line.
static std::pair<int, int> pixelsUnder(int at, int shown, int pixels, double slack)
{
    double centre = (at + 0.5) * pixels / shown;
    return {std::max(0, static_cast<int>(std::floor(centre - slack))),
            std::min(pixels - 1, static_cast<int>(std::floor(centre + slack)))};
}

std::string firstMisshownPixel(const Bytes& rgb, int width, int height, const Components& decoded, double slack)
{
    int rows = static_cast<int>(decoded.size()) / rowPixels;
    if (width <= 0 || height <= 0 || rgb.size() != 3u * width * height) return "no picture of " + std::to_string(width) + " x " + std::to_string(height);
    for (int y = 0; y < height; ++y) {
        auto [top, bottom] = pixelsUnder(y, height, rows, slack);
        for (int x = 0; x < width; ++x) {
            auto [left, right] = pixelsUnder(x, width, rowPixels, slack);
            const std::uint8_t* pixel = rgb.data() + 3 * (static_cast<std::size_t>(width) * y + x);
            bool matches = false;
            for (int row = top; row <= bottom; ++row)
                for (int column = left; column <= right; ++column) {
                    Rgb4 c = decoded[static_cast<std::size_t>(rowPixels * row + column)];
                    matches = matches || (pixel[0] == 17 * c.red && pixel[1] == 17 * c.green && pixel[2] == 17 * c.blue);
                }
            if (!matches)
                return "at " + std::to_string(x) + ", " + std::to_string(y) + ": expected " +
                       describeColour(decoded[static_cast<std::size_t>(rowPixels * top + left)]) + " x 17, got " +
                       std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
        }
    }
    return "";
}

}  // namespace testsupport
