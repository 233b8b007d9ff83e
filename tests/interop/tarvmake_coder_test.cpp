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
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace testsupport;

namespace {

using TarvmakeCoders = WithScratchFolder<>;

constexpr int rows = 200, frameBytes = 3 * rowPixels * rows;

// Every frame coded row by row, each after the frame before, as the display
// shows it, in RGB.
Bytes shownByTheCoder(CoderKind kind, const CoderSettings& settings, const Bytes& source)
{
    RowCoder coder(kind, settings);
    Bytes rgb;
    std::vector<ShownRow> shown(rows), shownBefore(rows);
    for (std::size_t frame = 0; frame < source.size(); frame += frameBytes) {
        int repeated = 0;
        for (int y = 0; y < rows; ++y) {
            std::size_t at = frame + static_cast<std::size_t>(3 * rowPixels) * y;
            SourceRow row, rowBefore;
            sourceRowFromRgb24(&source[at], row);
            if (frame > 0) sourceRowFromRgb24(&source[at - frameBytes], rowBefore);
            RowBefore before{rowBefore, shownBefore[y].pixel};
            CodeRow codes;
            // A row the same as in the frame before is shown as it was (with the
            // diffusion only while every row above it was too).
            if (frame > 0 && settings.steady > 0 && (settings.diffuse == 0 || repeated == y) &&
                std::equal(&source[at], &source[at] + 3 * rowPixels, &source[at - frameBytes])) {
                shown[y] = shownBefore[y];
                coder.repeatRow(row, y, shown[y]);
                ++repeated;
            } else {
                coder.codeRow(row, y, codes, shown[y], frame > 0 ? &before : nullptr);
            }
            for (const Rgb4& colour : shown[y].pixel)
                for (std::uint8_t component : {colour.red, colour.green, colour.blue}) rgb.push_back(displayLevel(component));
        }
        std::swap(shown, shownBefore);
    }
    return rgb;
}

struct CoderOptions {
    CoderKind kind;
    std::vector<std::string> arguments;
    double steady, diffuse;
};

TEST_F(TarvmakeCoders, TheFileShowsWhatTheCoderShowsAndStatsTellItsPsnr)
{
    std::string clip = folder + "/clip.avi", made = folder + "/made.trv";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=320x200:rate=25", "-t", "0.12", "-c:v", "rawvideo", "-pix_fmt",
              "rgb24", clip});
    Bytes source = decodeToRgb(clip, folder);
    ASSERT_EQ(source.size(), 3u * frameBytes);
    const CoderOptions cases[] = {
        {CoderKind::optimal, {}, 0.1, 0},
        {CoderKind::pixel, {}, 0.1, 0},
        {CoderKind::optimal, {"--steady", "0"}, 0, 0},
        {CoderKind::pixel, {"--steady", "0.5"}, 0.5, 0},
        {CoderKind::optimal, {"--diffuse"}, 0.3, 0.5},
        {CoderKind::pixel, {"--diffuse=0.8", "--steady", "0"}, 0, 0.8},
    };
    for (const CoderOptions& c : cases) {
        std::vector<std::string> arguments{"--quiet", "--aspect", "square", "--coder", coderName(c.kind), "--stats", "--verbose"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.insert(arguments.end(), {clip, made});
        std::string trace = coderName(c.kind);
        for (const std::string& argument : c.arguments) trace += " " + argument;
        SCOPED_TRACE(trace);
        ProgramResult run = runTarvmake(arguments, {});
        ASSERT_EQ(run.status, 0) << run.output;
        Bytes shown = decodeTarvexPictures(readFileBytes(made));
        CoderSettings settings;
        settings.steady = c.steady;
        settings.diffuse = c.diffuse;
        ASSERT_TRUE(shown == shownByTheCoder(c.kind, settings, source));
        // The PSNR of each frame and their mean; the blurred PSNR and the
        // flicker beside them (their sums are the parts tests' own).
        std::string expected;
        double sum = 0;
        for (int f = 0; f < 3; ++f) {
            Bytes frame(shown.begin() + f * frameBytes, shown.begin() + (f + 1) * frameBytes);
            double psnrOfFrame = psnr(Bytes(source.begin() + f * frameBytes, source.begin() + (f + 1) * frameBytes), frame);
            sum += psnrOfFrame;
            char line[80];
            std::snprintf(line, sizeof line, "frame %d: PSNR %.2f dB, blurred [0-9.]+ dB\n", f + 1, psnrOfFrame);
            expected += line;
        }
        char mean[200];
        std::snprintf(mean, sizeof mean, "mean PSNR %.2f dB over 3 frames, blurred [0-9.]+ dB, flicker [0-9.]+ %% \\(%s coder\\)\n"
                      "[0-9.]+ %% of the rows repeated the frame before, [0-9.]+ %% of the columns coded shared tables\n",
                      sum / 3, coderName(c.kind));
        EXPECT_TRUE(std::regex_match(run.output, std::regex(expected + mean))) << run.output;
    }
}

}  // namespace
