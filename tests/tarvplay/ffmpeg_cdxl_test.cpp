// An independent check of the decoder: ffmpeg's CDXL decoder reads HAM6
// rows laid out as our plane rows are (planes 0 to 5 of 40 bytes, the
// leftmost pixel in the top bit). Wrapped in CDXL frame headers with our
// 16 base colours as the palette, every pixel ffmpeg gives must be ours.

#include "encoder/ham_encoder.h"
#include "tarvplay_support.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

void putBe16(Bytes& bytes, unsigned value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void putBe32(Bytes& bytes, std::uint32_t value)
{
    putBe16(bytes, value >> 16);
    putBe16(bytes, value & 0xFFFF);
}

// One CDXL frame: a 32-byte header, the palette as 0x0RGB words, the rows.
Bytes cdxlFrame(const std::uint8_t* planeRows, int height, int number, std::uint32_t previousSize)
{
    const std::uint32_t size = 32 + 32 + static_cast<std::uint32_t>(planeRowBytes * height);
    Bytes frame;
    frame.push_back(1);            // type
    frame.push_back(0x80 | 0x01);  // row-interleaved planes, HAM
    putBe32(frame, size);
    putBe32(frame, previousSize);
    putBe16(frame, 0);
    putBe16(frame, static_cast<unsigned>(number));
    putBe16(frame, rowPixels);
    putBe16(frame, static_cast<unsigned>(height));
    frame.push_back(0);
    frame.push_back(planeCount);
    putBe16(frame, 32);  // palette bytes
    putBe16(frame, 0);   // audio bytes
    frame.resize(32, 0);
    for (const Rgb4& colour : BasePalette) putBe16(frame, colour.red << 8 | colour.green << 4 | colour.blue);
    frame.insert(frame.end(), planeRows, planeRows + planeRowBytes * height);
    return frame;
}

TEST(FfmpegCdxl, DecodesEveryPixelAsOurDecoder)
{
    std::string ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    const TestMovie movie{48, 3, false, 8000, 1};
    ConvertedMovie converted = convertTestMovie(movie, true);
    Bytes file = readFileBytes(converted.tarvex);
    // One frame more, of plane bytes at random: modify codes in column 0 too.
    Bytes randomRecord(static_cast<std::size_t>(planeRowBytes * movie.height + 320));
    std::uint32_t noise = 99;
    for (std::uint8_t& byte : randomRecord) byte = static_cast<std::uint8_t>((noise = noise * 1103515245u + 12345u) >> 16);
    file.insert(file.end(), randomRecord.begin(), randomRecord.end());
    DecodedFile decoded = decodeTarvexBytes(file);
    ASSERT_EQ(decoded.layout.wholeRecords, 4);

    Bytes cdxl;
    std::uint32_t previousSize = 0;
    for (std::int64_t f = 0; f < decoded.layout.wholeRecords; ++f) {
        const std::uint8_t* rows = file.data() + recordOffset(decoded.layout, f);
        Bytes frame = cdxlFrame(rows, movie.height, static_cast<int>(f + 1), previousSize);
        previousSize = static_cast<std::uint32_t>(frame.size());
        cdxl.insert(cdxl.end(), frame.begin(), frame.end());
    }
    std::string input = converted.space.path("frames.cdxl"), output = converted.space.path("frames.rgb");
    ASSERT_TRUE(writeFileBytes(input, cdxl));
    ProgramResult run = runProgram(
        ffmpeg, {"-v", "error", "-f", "cdxl", "-i", input, "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", output}, "");
    ASSERT_EQ(run.status, 0) << run.output;

    Bytes rgb = readFileBytes(output);
    const std::size_t frameBytes = 3 * rowPixels * static_cast<std::size_t>(movie.height);
    ASSERT_EQ(rgb.size(), frameBytes * 4);
    for (std::size_t f = 0; f < 4; ++f) {
        for (std::size_t i = 0; i < frameBytes / 3; ++i) {
            Rgb4 ours = decoded.pictures[f][i];
            const std::uint8_t* theirs = rgb.data() + f * frameBytes + 3 * i;
            ASSERT_TRUE(theirs[0] == 17 * ours.red && theirs[1] == 17 * ours.green && theirs[2] == 17 * ours.blue)
                << "frame " << f + 1 << ", pixel " << i % rowPixels << ", " << i / rowPixels << ": ours "
                << describeColour(ours) << ", ffmpeg " << int{theirs[0]} << " " << int{theirs[1]} << " "
                << int{theirs[2]};
        }
    }
}

}  // namespace
