// tarvmake's coders end to end: on a clip that ffmpeg hands on as it is
// (320 x 200 RGB, square pixels), the file's pictures as the player's
// decoder shows them are what the coder says it shows, and --stats tells
// their PSNR against the clip.

#include "interop/tarvmake_run.h"

#include "encoder/row_coder.h"
#include "format/tarvex_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace testsupport;

namespace {

using TarvmakeCoders = WithScratchFolder<>;

constexpr int rows = 200, frameBytes = 3 * rowPixels * rows;

// Every frame coded row by row, as the display shows it, in RGB.
Bytes shownByTheCoder(CoderKind kind, const Bytes& source)
{
    RowCoder coder(kind);
    Bytes rgb;
    for (std::size_t at = 0; at < source.size(); at += 3 * rowPixels) {
        SourceRow row;
        sourceRowFromRgb24(&source[at], row);
        CodeRow codes;
        ShownRow shown;
        coder.codeRow(row, static_cast<int>(at / (3 * rowPixels) % rows), codes, shown);
        for (const Rgb4& colour : shown.pixel)
            for (std::uint8_t component : {colour.red, colour.green, colour.blue}) rgb.push_back(displayLevel(component));
    }
    return rgb;
}

TEST_F(TarvmakeCoders, TheFileShowsWhatTheCoderShowsAndStatsTellItsPsnr)
{
    std::string clip = folder + "/clip.avi", made = folder + "/made.trv";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=320x200:rate=25", "-t", "0.12", "-c:v", "rawvideo", "-pix_fmt",
              "rgb24", clip});
    Bytes source = decodeToRgb(clip, folder);
    ASSERT_EQ(source.size(), 3u * frameBytes);
    for (CoderKind kind : {CoderKind::optimal, CoderKind::pixel}) {
        SCOPED_TRACE(coderName(kind));
        ProgramResult run = runTarvmake({"--quiet", "--aspect", "square", "--coder", coderName(kind), "--stats",
                                         "--verbose", clip, made},
                                        {});
        ASSERT_EQ(run.status, 0) << run.output;
        Bytes shown = decodeTarvexPictures(readFileBytes(made));
        ASSERT_TRUE(shown == shownByTheCoder(kind, source));
        std::string expected;
        double sum = 0;
        for (int f = 0; f < 3; ++f) {
            Bytes frame(shown.begin() + f * frameBytes, shown.begin() + (f + 1) * frameBytes);
            double psnrOfFrame = psnr(Bytes(source.begin() + f * frameBytes, source.begin() + (f + 1) * frameBytes), frame);
            sum += psnrOfFrame;
            char line[80];
            std::snprintf(line, sizeof line, "frame %d: PSNR %.2f dB\n", f + 1, psnrOfFrame);
            expected += line;
        }
        char mean[80];
        std::snprintf(mean, sizeof mean, "mean PSNR %.2f dB over 3 frames (%s coder)\n", sum / 3, coderName(kind));
        EXPECT_EQ(run.output, expected + mean);
    }
}

}  // namespace
