// tarvmake's pieces on their own: the command line, the probe's reading,
// where a picture goes in the frame, the quantisation, and coding on many
// threads giving the bytes of coding on one.

#include "tarvmake/ffmpeg_commands.h"
#include "tarvmake/frame_coder.h"
#include "tarvmake/frame_picture.h"
#include "tarvmake/frame_ring.h"
#include "tarvmake/geometry.h"
#include "tarvmake/options.h"
#include "tarvmake/picture_stats.h"
#include "tarvmake/sound_levels.h"

#include "encoder/bitplane_packer.h"
#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"
#include "encoder/row_coder.h"
#include "platform/usable_cores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <sched.h>

using namespace tarvmake;

namespace {

struct PlacementCase {
    const char* name;
    double sourceAspect;
    int height;
    Fit fit;
    Aspect aspect;
    Placement expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

const PlacementCase placementCases[] = {
    // 16:9 letterboxed: square pixels give 180 lines, NTSC's taller pixels 150, PAL's wider ones 192.
    {"wide_square", 16.0 / 9, 200, Fit::letterbox, Aspect::square, {320, 180, 0, 10}},
    {"wide_ntsc", 16.0 / 9, 200, Fit::letterbox, Aspect::ntsc, {320, 150, 0, 25}},
    {"wide_pal", 16.0 / 9, 216, Fit::letterbox, Aspect::pal, {320, 192, 0, 12}},
    // 4:3 fills an NTSC frame of 200 lines and is pillarboxed in PAL's 216.
    {"four_thirds_ntsc", 4.0 / 3, 200, Fit::letterbox, Aspect::ntsc, {320, 200, 0, 0}},
    {"four_thirds_pal", 4.0 / 3, 216, Fit::letterbox, Aspect::pal, {270, 216, 25, 0}},
    // Odd heights: the bars differ by a line at most.
    {"wide_ntsc_odd", 16.0 / 9, 199, Fit::letterbox, Aspect::ntsc, {320, 150, 0, 24}},
    {"one_line", 16.0 / 9, 1, Fit::letterbox, Aspect::ntsc, {2, 1, 159, 0}},
    // Crop fills the frame and cuts the edges in the middle.
    {"wide_crop", 16.0 / 9, 200, Fit::crop, Aspect::ntsc, {427, 200, -53, 0}},
    {"tall_crop", 9.0 / 16, 117, Fit::crop, Aspect::square, {320, 569, 0, -226}},
    {"crop_bounded", 100.0, 216, Fit::crop, Aspect::square, {2560, 216, -1120, 0}},
};

class Placing : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placing, ScalesToTheShownAspectAndCentres)
{
    const PlacementCase& c = GetParam();
    Placement p = placePicture(c.sourceAspect, c.height, c.fit, c.aspect);
    EXPECT_EQ(p.scaledWidth, c.expected.scaledWidth);
    EXPECT_EQ(p.scaledHeight, c.expected.scaledHeight);
    EXPECT_EQ(p.left, c.expected.left);
    EXPECT_EQ(p.top, c.expected.top);
}

INSTANTIATE_TEST_SUITE_P(Cases, Placing, testing::ValuesIn(placementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceFrame, PutsBlackAroundAPictureAndCutsOneTooLarge)
{
    // A 2 x 1 picture in a frame of 3 lines: one line of black above and below, black left and right.
    std::uint8_t picture[6] = {10, 20, 30, 40, 50, 60};
    std::vector<std::uint8_t> frame(rgbRowBytes * 3, 0xEE);
    placeFrame(picture, Placement{2, 1, 159, 1}, 3, frame.data());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        bool inPicture = i >= rgbRowBytes + 3 * 159 && i < rgbRowBytes + 3 * 161;
        EXPECT_EQ(frame[i], inPicture ? picture[i - rgbRowBytes - 3 * 159] : 0) << "byte " << i;
    }
    // A picture of 322 x 2 cut to the middle 320 x 1.
    std::vector<std::uint8_t> wide(3 * 322 * 2);
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> one(rgbRowBytes);
    placeFrame(wide.data(), Placement{322, 2, -1, -1}, 1, one.data());
    EXPECT_EQ(std::memcmp(one.data(), wide.data() + 3 * 322 + 3, rgbRowBytes), 0);
}

TEST(QuantiseRow, TakesTheNearestOf32LevelsWithoutDither)
{
    struct Level {
        std::uint8_t eight, five;
    };
    // Level q stands for 255 q / 31: 0x88 (136) is nearer 17 (139.8) than 16 (131.6).
    const Level levels[] = {{0, 0}, {4, 0}, {5, 1}, {0x88, 17}, {131, 16}, {250, 30}, {251, 31}, {255, 31}};
    for (const Level& level : levels) {
        std::uint8_t rgb[rgbRowBytes], words[rowInputBytes];
        for (int x = 0; x < frameWidth; ++x) {
            rgb[3 * x] = level.eight;
            rgb[3 * x + 1] = 0;
            rgb[3 * x + 2] = 255;
        }
        quantiseRow(rgb, words);
        for (int x = 0; x < frameWidth; ++x) {
            unsigned word = words[2 * x] | words[2 * x + 1] << 8;
            ASSERT_EQ(word, unsigned{level.five} << 10 | 31u) << int{level.eight} << " at column " << x;
        }
    }
}

using RgbFrame = std::vector<std::uint8_t>;

std::vector<RgbFrame> randomFrames(int frames, int height)
{
    std::mt19937 random(7);
    std::vector<RgbFrame> rgb(static_cast<std::size_t>(frames), RgbFrame(static_cast<std::size_t>(rgbRowBytes) * height));
    for (RgbFrame& frame : rgb)
        for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
    return rgb;
}

// The frame that repeats the frame before whole, as a lower source rate
// repeats frames.
constexpr std::size_t repeatedFrame = 10;

// Frames of noise, each after the first mostly the frame before moved by a
// little noise (still for the steady term), some pixels anew; every third
// row the same as in the frame before, and one frame the same whole.
std::vector<RgbFrame> stillWithNoise(int frames, int height)
{
    std::vector<RgbFrame> rgb = randomFrames(frames, height);
    std::mt19937 random(9);
    for (std::size_t f = 1; f < rgb.size(); ++f) {
        for (std::size_t i = 0; i < rgb[f].size(); ++i)
            if (random() % 8) rgb[f][i] = static_cast<std::uint8_t>(std::clamp(rgb[f - 1][i] + static_cast<int>(random() % 7) - 3, 0, 255));
        for (std::size_t y = f % 3; y < static_cast<std::size_t>(height); y += 3)
            std::copy_n(rgb[f - 1].begin() + static_cast<std::ptrdiff_t>(rgbRowBytes * y), rgbRowBytes,
                        rgb[f].begin() + static_cast<std::ptrdiff_t>(rgbRowBytes * y));
    }
    rgb[repeatedFrame] = rgb[repeatedFrame - 1];
    return rgb;
}

std::vector<FrameImage> codeOnThreads(const Options& options, int threads, const std::vector<RgbFrame>& rgb, int height)
{
    FrameShape shape{Placement{frameWidth, height, 0, 0}, height, 0, false, codesFromWords(options), !codesFromWords(options)};
    ToggleChain chain;
    std::vector<FrameImage> coded(rgb.size());
    FrameRing ring(shape, threads, [&] { return makeFrameCoder(options, pictureArea(shape.placement, shape.height), chain); });
    auto keep = [&](const FrameSlot& slot) { coded[static_cast<std::size_t>(slot.index)] = slot.image; };
    for (const RgbFrame& frame : rgb) {
        FrameSlot* slot;
        while (!(slot = ring.freeSlot())) keep(*ring.takeCoded(true));
        slot->scaled = frame;
        ring.submit();
    }
    while (const FrameSlot* coded = ring.takeCoded(true)) keep(*coded);
    return coded;
}

ComponentRow componentsOf(const LaneRow& row)
{
    ComponentRow out;
    for (int x = 0; x < rowPixels; ++x) {
        out.red[x] = static_cast<std::uint8_t>(row.lanes[x] >> 10);
        out.green[x] = static_cast<std::uint8_t>(row.lanes[x] >> 5 & 31);
        out.blue[x] = static_cast<std::uint8_t>(row.lanes[x] & 31);
    }
    return out;
}

// The converters' frame path in its plain forms, a row at a time, top row
// first, the rounding's toggles running on through every frame; or the
// coder that chooses by error, a row at a time, each frame after the one
// before, which the steady term reads.
std::vector<FrameImage> codeOneRowAtATime(const Options& options, const std::vector<RgbFrame>& rgb, int height)
{
    std::vector<FrameImage> coded(rgb.size());
    RoundingToggles toggles{};
    CoderSettings settings;
    settings.steady = options.steady;
    settings.diffuse = options.diffuse;
    RowCoder coder(options.coder, settings);
    std::vector<ShownRow> shown(static_cast<std::size_t>(height)), shownBefore = shown;
    for (std::size_t f = 0; f < rgb.size(); ++f) {
        int repeated = 0;
        for (int y = 0; y < height; ++y) {
            if (options.coder != CoderKind::greedy) {
                SourceRow row, rowBefore;
                sourceRowFromRgb24(rgb[f].data() + rgbRowBytes * y, row);
                // A row the same as in the frame before is shown as it was (with the
                // diffusion only while every row above it was too).
                if (f > 0 && options.steady > 0 && (options.diffuse == 0 || repeated == y) &&
                    std::equal(rgb[f].begin() + rgbRowBytes * y, rgb[f].begin() + rgbRowBytes * (y + 1), rgb[f - 1].begin() + rgbRowBytes * y)) {
                    shown[y] = shownBefore[y];
                    coded[f].rows[y] = coded[f - 1].rows[y];
                    coder.repeatRow(row, y, shown[y]);
                    ++repeated;
                    continue;
                }
                CodeRow codes;
                if (f > 0) sourceRowFromRgb24(rgb[f - 1].data() + rgbRowBytes * y, rowBefore);
                RowBefore before{rowBefore, shownBefore[y].pixel};
                coder.codeRow(row, y, codes, shown[y], f > 0 ? &before : nullptr);
                packPlaneRow(codes, static_cast<std::int16_t>(y), coded[f]);
                continue;
            }
            std::uint8_t words[rowInputBytes];
            quantiseRow(rgb[f].data() + rgbRowBytes * y, words);
            ComponentRow components;
            if (options.revision == Revision::rev101) {
                LaneRow lanes;
                reduceRowAlternating(words, toggles, lanes);
                components = componentsOf(lanes);
            } else {
                reduceRow(words, static_cast<std::int16_t>(y), options.dither, components);
            }
            CodeRow codes;
            encodeHamRow(components, codes);
            packPlaneRow(codes, static_cast<std::int16_t>(y), coded[f]);
        }
        std::swap(shown, shownBefore);
    }
    return coded;
}

struct ThreadCase {
    const char* name;
    Revision revision;
    CoderKind coder;
    bool dither;
    int height;
    double steady = 0.1, diffuse = 0;
};

void PrintTo(const ThreadCase& c, std::ostream* out) { *out << c.name; }

class CodingOnThreads : public testing::TestWithParam<ThreadCase> {};

TEST_P(CodingOnThreads, GivesTheBytesOfCodingRowByRow)
{
    Options options;
    options.revision = GetParam().revision;
    options.coder = GetParam().coder;
    options.dither = GetParam().dither;
    options.steady = GetParam().steady;
    options.diffuse = GetParam().diffuse;
    int height = GetParam().height;
    std::vector<RgbFrame> rgb = stillWithNoise(40, height);
    std::vector<FrameImage> expected = codeOneRowAtATime(options, rgb, height);
    if (options.steady > 0 && options.coder != CoderKind::greedy) {
        EXPECT_EQ(std::memcmp(&expected[repeatedFrame], &expected[repeatedFrame - 1], static_cast<std::size_t>(planeRowBytes) * height), 0)
            << "a repeated frame repeats its picture";
    }
    for (int threads : {1, 7}) {
        std::vector<FrameImage> coded = codeOnThreads(options, threads, rgb, height);
        for (std::size_t f = 0; f < rgb.size(); ++f)
            ASSERT_EQ(std::memcmp(&expected[f], &coded[f], static_cast<std::size_t>(planeRowBytes) * height), 0)
                << threads << " threads, frame " << f;
    }
}

const ThreadCase threadCases[] = {
    {"rev103_dither", Revision::rev103, CoderKind::greedy, true, 37},
    {"rev103_plain", Revision::rev103, CoderKind::greedy, false, 3},
    // The rounding's toggles run on from frame to frame: an odd height leaves them flipped.
    {"rev101", Revision::rev101, CoderKind::greedy, false, 21},
    {"pixel", Revision::rev103, CoderKind::pixel, false, 4},
    {"optimal", Revision::rev103, CoderKind::optimal, false, 6},
    {"optimal_not_steady", Revision::rev103, CoderKind::optimal, false, 5, 0},
    {"optimal_diffused", Revision::rev103, CoderKind::optimal, false, 7, 0.3, 0.5},
    {"pixel_diffused", Revision::rev103, CoderKind::pixel, false, 3, 0.3, 0.5},
};

INSTANTIATE_TEST_SUITE_P(Cases, CodingOnThreads, testing::ValuesIn(threadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DroppedBitParity, IsTheRoundingsTogglesAfterTheFrame)
{
    std::mt19937 random(3);
    std::uint8_t words[rowInputBytes * 3];
    for (std::uint8_t& byte : words) byte = static_cast<std::uint8_t>(random() & 0x7F);
    RoundingToggles toggles{};
    LaneRow row;
    for (int y = 0; y < 3; ++y) reduceRowAlternating(words + rowInputBytes * y, toggles, row);
    RoundingToggles parity = droppedBitParity(words, 3);
    EXPECT_EQ(parity.blue, toggles.blue);
    EXPECT_EQ(parity.green, toggles.green);
    EXPECT_EQ(parity.red, toggles.red);
}

TEST(ParseProbe, ReadsStreamsAspectRotationAndTimes)
{
    ProbedMovie movie = parseProbe("stream|codec_type=audio\n"
                                   "stream|codec_type=video|width=720|height=576|sample_aspect_ratio=64:45|"
                                   "avg_frame_rate=30000/1001\n"
                                   "stream|codec_type=video|width=10|height=10|sample_aspect_ratio=1:1|avg_frame_rate=5/1\n"
                                   "format|start_time=1.400000|duration=3.452145\n");
    EXPECT_TRUE(movie.hasVideo);
    EXPECT_NEAR(*movie.frameRate, 30000.0 / 1001, 1e-9);
    EXPECT_TRUE(movie.hasSound);
    EXPECT_NEAR(movie.displayAspect, 16.0 / 9, 1e-9);
    EXPECT_NEAR(*movie.duration, 3.452145, 1e-9);
    EXPECT_NEAR(movie.startTime, 1.4, 1e-9);

    ProbedMovie turned = parseProbe("stream|codec_type=video|width=1920|height=1080|sample_aspect_ratio=0:1\n"
                                    "side_data|side_data_type=Display Matrix|rotation=-90\n"
                                    "format|start_time=N/A|duration=N/A\n");
    EXPECT_FALSE(turned.hasSound);
    EXPECT_FALSE(turned.frameRate);
    EXPECT_FALSE(parseProbe("stream|codec_type=video|width=4|height=3|avg_frame_rate=0/0\n").frameRate);
    EXPECT_NEAR(turned.displayAspect, 9.0 / 16, 1e-9);
    EXPECT_FALSE(turned.duration);
    EXPECT_EQ(turned.startTime, 0);

    // Interlaced: a field order of top or bottom first, of the video that counts.
    EXPECT_TRUE(parseProbe("stream|codec_type=video|width=720|height=576|field_order=tt|side_data|\n").interlaced);
    EXPECT_TRUE(parseProbe("stream|codec_type=video|width=720|height=576|field_order=bt\n").interlaced);
    EXPECT_FALSE(parseProbe("stream|codec_type=video|width=720|height=576|field_order=progressive\n").interlaced);
    EXPECT_FALSE(parseProbe("stream|codec_type=video|width=720|height=576|field_order=unknown\n").interlaced);

    // A cover counts for its shape only where no moving picture comes, before it or after it.
    ProbedMovie covered = parseProbe("stream|codec_type=audio|disposition:attached_pic=0\n"
                                     "stream|codec_type=video|width=600|height=600|disposition:attached_pic=1\n");
    EXPECT_TRUE(covered.hasCover);
    EXPECT_FALSE(covered.hasVideo);
    EXPECT_NEAR(covered.displayAspect, 1, 1e-9);
    ProbedMovie both = parseProbe("stream|codec_type=video|width=600|height=600|disposition:attached_pic=1\n"
                                  "stream|codec_type=video|width=640|height=360|disposition:attached_pic=0\n");
    EXPECT_TRUE(both.hasVideo);
    EXPECT_NEAR(both.displayAspect, 16.0 / 9, 1e-9);

    // A GIF's pixel aspect is passed over; --source-aspect stands for any input's, before the rotation.
    const char gif[] = "stream|codec_type=video|codec_name=gif|width=64|height=48|sample_aspect_ratio=1:4\n";
    EXPECT_NEAR(parseProbe(gif).displayAspect, 4.0 / 3, 1e-9);
    EXPECT_NEAR(parseProbe(gif, 0.5).displayAspect, 2.0 / 3, 1e-9);
    EXPECT_NEAR(parseProbe("stream|codec_type=video|width=720|height=576|sample_aspect_ratio=64:45\n"
                           "side_data|side_data_type=Display Matrix|rotation=90\n", 1.0).displayAspect,
                576.0 / 720, 1e-9);

    // A size that is no size is as none: 4:3.
    for (const char* size : {"width=7|height=5e400", "width=1e400|height=2", "width=nan|height=2", "width=0|height=0"})
        EXPECT_NEAR(parseProbe(std::string("stream|codec_type=video|") + size + "\n").displayAspect, 4.0 / 3, 1e-9) << size;

    // A length or start that no movie has is none.
    for (const char* format : {"format|start_time=inf|duration=inf\n", "format|start_time=nan|duration=-nan\n"}) {
        ProbedMovie endless = parseProbe(std::string("stream|codec_type=video|width=4|height=3\n") + format);
        EXPECT_FALSE(endless.duration) << format;
        EXPECT_EQ(endless.startTime, 0) << format;
    }
}

struct FramesCase {
    double seconds;
    int fps;
    std::int64_t frames;
};

TEST(FramesFor, CountsAPartFrameWholeAndEndsAtMostFrames)
{
    const FramesCase cases[] = {
        {0.28, 25, 7},   {0.04, 25, 1},    {0.041, 25, 2},   {1, 25, 25},       {0.55, 10, 6},
        {1.0 / 3, 30, 10}, {0, 25, 0},     {1e-12, 25, 0},   {-1, 25, 0},       {400, 25, 10000},
        {1e18, 25, mostFrames}, {1e308, 60, mostFrames}, {HUGE_VAL, 1, mostFrames}, {NAN, 25, 0},
    };
    for (const FramesCase& c : cases) EXPECT_EQ(framesFor(c.seconds, c.fps), c.frames) << c.seconds << " s at " << c.fps;
}

TEST(FilterValue, EscapedForTheOptionAndThenForTheGraph)
{
    EXPECT_EQ(filterValue("file:a.srt"), "file\\\\:a.srt");
    EXPECT_EQ(filterValue("a'b,[c];d\\e"), "a\\\\\\'b\\,\\[c\\]\\;d\\\\\\\\e");
}

struct TimeCase {
    const char* text;
    double seconds;
};

TEST(ParseTime, TakesFfmpegsForms)
{
    const TimeCase cases[] = {{"90", 90},     {"1.5", 1.5},    {"2s", 2},        {"1500ms", 1.5},
                              {"250us", 25e-5}, {"1:30", 90}, {"01:01:30.5", 3690.5}};
    for (const TimeCase& c : cases) EXPECT_DOUBLE_EQ(parseTime(c.text).value_or(-1), c.seconds) << c.text;
    for (const char* bad : {"", "1:xx", "-1", "1.5h", "1::2"}) EXPECT_FALSE(parseTime(bad)) << bad;
    std::string endless = "1" + std::string(400, '0');  // more than a double holds
    for (const std::string& bad : {endless, endless + ".5", "1:" + endless + ":00", endless + "ms"})
        EXPECT_FALSE(parseTime(bad)) << bad.size() << " characters";
    // ffmpeg gets every digit of a time, however long, and reads the same time.
    for (double seconds : {0.0, 1.5, 3690.25, 1e18, 6.066e85, 1e308})
        EXPECT_DOUBLE_EQ(parseTime(secondsText(seconds)).value_or(-1), seconds) << seconds;
}

TEST(CommandLine, DefaultsAndTheDerivedSound)
{
    auto line = parseCommandLine({"in.mkv", "out.trv"});
    ASSERT_TRUE(std::holds_alternative<Options>(line));
    const Options& o = std::get<Options>(line);
    EXPECT_EQ(o.rate, 11000);
    EXPECT_EQ(o.aspect, Aspect::pal);
    EXPECT_EQ(samplesPerFrame(o), 440);
    EXPECT_EQ(paulaPeriod(o), 325);
    EXPECT_TRUE(rateWarnings(o).empty());

    EXPECT_EQ(o.coder, CoderKind::optimal);
    EXPECT_FALSE(o.dither);
    EXPECT_FALSE(o.stats);
    EXPECT_TRUE(o.normalize);
    EXPECT_EQ(o.scaler, Scaler::bicubic);
    EXPECT_FALSE(o.deinterlace);

    auto dashed = parseCommandLine({"--fps=12", "--", "-in.mkv", "--out.trv"});
    ASSERT_TRUE(std::holds_alternative<Options>(dashed));
    EXPECT_EQ(std::get<Options>(dashed).input, "-in.mkv");
    EXPECT_EQ(std::get<Options>(dashed).rate, 11016);

    // The highest rate Paula plays on a stock Amiga.
    auto highest = parseCommandLine({"--rate", "28867", "in.mkv", "out.trv"});
    ASSERT_TRUE(std::holds_alternative<Options>(highest));
    EXPECT_EQ(paulaPeriod(std::get<Options>(highest)), 124);
}

struct CoderLine {
    std::vector<std::string> arguments;
    CoderKind coder;
    bool dither;
    const char* refusal;  // a part of the usage error, or nothing
    double steady = 0.1, diffuse = 0;
};

TEST(CommandLine, CodersAndTheChecksTheyTake)
{
    const CoderLine lines[] = {
        {{"--coder", "greedy", "--dither"}, CoderKind::greedy, true, nullptr, 0},
        {{"--coder=pixel", "--no-dither"}, CoderKind::pixel, false, nullptr},
        {{"--rev101"}, CoderKind::greedy, false, nullptr, 0},
        {{"--rev101", "--dither"}, CoderKind::greedy, true, nullptr, 0},  // revision 1.01 has no dithering to switch
        {{"--steady", "0.35"}, CoderKind::optimal, false, nullptr, 0.35},
        {{"--steady=0", "--coder", "greedy"}, CoderKind::greedy, false, nullptr, 0},
        {{"--coder", "greedy", "--steady", "0.2"}, CoderKind::greedy, false, "--steady and --diffuse go with --coder pixel"},
        {{"--steady", "4.5"}, CoderKind::optimal, false, "--steady takes a weight from 0 to 4, such as 0.1, not '4.5'"},
        {{"--diffuse", "--coder", "pixel"}, CoderKind::pixel, false, nullptr, 0.3, 0.5},
        {{"--diffuse=0.25", "--steady", "0.2"}, CoderKind::optimal, false, nullptr, 0.2, 0.25},
        {{"--diffuse=2"}, CoderKind::optimal, false, "--diffuse takes a share from 0 to 1, such as 0.5, not '2'"},
        {{"--coder=greedy", "--diffuse"}, CoderKind::greedy, false, "--steady and --diffuse go with --coder pixel"},
        {{"--dither"}, CoderKind::optimal, true, "--dither goes with --coder greedy"},
        {{"--coder", "pixel", "--dither"}, CoderKind::pixel, true, "--dither goes with --coder greedy"},
        {{"--rev101", "--coder", "optimal"}, CoderKind::optimal, false, "--rev101 codes greedily, as tarvconv101"},
        {{"--coder", "best"}, CoderKind::optimal, false, "--coder takes optimal, pixel or greedy, not 'best'"},
    };
    for (const CoderLine& line : lines) {
        std::vector<std::string> arguments = line.arguments;
        arguments.insert(arguments.end(), {"in.mkv", "out.trv"});
        CommandLine parsed = parseCommandLine(arguments);
        std::string shown = arguments[0] + " " + arguments[1];
        if (line.refusal) {
            ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << shown;
            EXPECT_NE(std::get<UsageError>(parsed).message.find(line.refusal), std::string::npos) << shown;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << shown;
        EXPECT_EQ(std::get<Options>(parsed).coder, line.coder) << shown;
        EXPECT_EQ(std::get<Options>(parsed).dither, line.dither) << shown;
        EXPECT_EQ(std::get<Options>(parsed).steady, line.steady) << shown;
        EXPECT_EQ(std::get<Options>(parsed).diffuse, line.diffuse) << shown;
    }
    for (const char* shape : {"0:1", "1:0", "1:1000", "4", "-1:2", "1:2:3", "a:b"}) {
        CommandLine parsed = parseCommandLine({"--source-aspect", shape, "in.mkv", "out.trv"});
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << shape;
        EXPECT_NE(std::get<UsageError>(parsed).message.find("--source-aspect takes"), std::string::npos) << shape;
    }
    auto scaled = parseCommandLine({"--scaler", "nearest", "--no-deinterlace", "in.mkv", "out.trv"});
    ASSERT_TRUE(std::holds_alternative<Options>(scaled));
    EXPECT_EQ(std::get<Options>(scaled).scaler, Scaler::nearest);
    EXPECT_EQ(std::get<Options>(scaled).deinterlace, false);
    EXPECT_TRUE(std::holds_alternative<UsageError>(parseCommandLine({"--scaler", "sharp", "in.mkv", "out.trv"})));

    auto shaped = parseCommandLine({"--source-aspect=64:45", "in.mkv", "out.trv"});
    ASSERT_TRUE(std::holds_alternative<Options>(shaped));
    EXPECT_DOUBLE_EQ(std::get<Options>(shaped).sourceAspect.value_or(0), 64.0 / 45);
    EXPECT_FALSE(std::get<Options>(parseCommandLine({"in.mkv", "out.trv"})).sourceAspect);

    auto stats = parseCommandLine({"--stats", "in.mkv", "out.trv"});
    ASSERT_TRUE(std::holds_alternative<Options>(stats));
    EXPECT_TRUE(std::get<Options>(stats).stats);
}

TEST(SoundLevels, TheLoudestSampleAndTheShareAGainCuts)
{
    SoundLevels levels;
    EXPECT_EQ(levels.shareClippedAt(100), 0);
    const float samples[] = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f, -0.6f, 0.7f, -0.8f, 0.9f, -0.95f};
    levels.add(samples, 10);
    EXPECT_FLOAT_EQ(levels.peak(), 0.95f);
    EXPECT_EQ(levels.shareClippedAt(1), 0);
    EXPECT_DOUBLE_EQ(levels.shareClippedAt(2), 0.5);  // 0.5 itself reaches full scale and is not cut
    EXPECT_DOUBLE_EQ(levels.shareClippedAt(1 / 0.95), 0);
    EXPECT_DOUBLE_EQ(levels.shareClippedAt(1 / 0.39), 0.7);
}

struct MaxRateCase {
    const char* name;
    std::vector<std::string> arguments;
    int fps, height;  // what was chosen: the frame rate and the file's lines
    bool doubled;
    const char* refusal;  // a part of the usage error, or nothing
};

// 200 lines at 25 fps with 11000 Hz mono take 1183 KB/s; every choice is the
// first that fits, the lines whole down to 17 fps, then each line twice.
TEST(CommandLine, MaxRateChoosesFrameRateAndDoublingToFit)
{
    const MaxRateCase cases[] = {
        {"fits_as_it_is", {"--max-rate", "1200"}, 25, 200, false, nullptr},
        {"fewer_frames", {"--max-rate", "1000"}, 21, 200, false, nullptr},
        {"doubled", {"--max-rate", "600"}, 25, 100, true, nullptr},
        {"doubled_fewer_frames", {"--max-rate", "500"}, 20, 100, true, nullptr},
        {"floppy_speed", {"--max-rate", "40"}, 1, 100, true, nullptr},
        {"fps_given_doubles", {"--fps", "12", "--max-rate", "300"}, 12, 100, true, nullptr},
        {"double_given_fewer_frames", {"--double", "--max-rate", "300"}, 12, 100, true, nullptr},
        {"no_double_given", {"--no-double", "--max-rate", "500"}, 10, 200, false, nullptr},
        {"height_given", {"--height", "100", "--max-rate", "600"}, 25, 100, false, nullptr},
        {"stereo_given", {"--stereo", "--max-rate", "600"}, 24, 100, true, nullptr},
        {"too_little", {"--max-rate", "20"}, 0, 0, false,
         "--max-rate 20 fits no film of these options: the least is 1 fps, 100 lines each shown twice: 34 KB/s"},
        {"all_given", {"--fps", "25", "--double", "--max-rate", "500"}, 0, 0, false,
         "the least is 25 fps, 100 lines each shown twice: 597 KB/s"},
        {"not_a_rate", {"--max-rate", "0"}, 0, 0, false, "--max-rate takes a whole number from 1 to 100000"},
        // TarvPlay's DOUBLE fills an NTSC screen's 200 lines at most: 216 stay whole, at a lower rate.
        {"ntsc_216_whole", {"--aspect", "ntsc", "--height", "216", "--max-rate", "600"}, 11, 216, false, nullptr},
        {"ntsc_216_doubled", {"--aspect", "ntsc", "--height", "216", "--double", "--max-rate", "600"}, 0, 0, false,
         "--double shows at most 200 lines on an NTSC screen, not --height 216"},
    };
    for (const MaxRateCase& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"in.mkv", "out.trv"});
        CommandLine parsed = parseCommandLine(arguments);
        if (c.refusal) {
            ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.name;
            EXPECT_NE(std::get<UsageError>(parsed).message.find(c.refusal), std::string::npos)
                << c.name << ": " << std::get<UsageError>(parsed).message;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << c.name;
        const Options& o = std::get<Options>(parsed);
        EXPECT_EQ(o.fps, c.fps) << c.name;
        EXPECT_EQ(o.height, c.height) << c.name;
        EXPECT_EQ(o.doubled, c.doubled) << c.name;
        EXPECT_LE(dataRate(o), 1024 * std::stoi(c.arguments[c.arguments.size() - 1])) << c.name;
    }
}

TEST(CommandLine, DoubleHalvesTheLinesRoundingUp)
{
    for (auto [height, lines] : {std::pair{"200", 100}, {"201", 101}, {"1", 1}, {"216", 108}}) {
        CommandLine parsed = parseCommandLine({"--double", "--height", height, "in.mkv", "out.trv"});
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << height;
        EXPECT_EQ(std::get<Options>(parsed).height, lines) << height;
        EXPECT_TRUE(std::get<Options>(parsed).doubled) << height;
    }
    CommandLine plain = parseCommandLine({"--double", "--no-double", "in.mkv", "out.trv"});
    ASSERT_TRUE(std::holds_alternative<Options>(plain));
    EXPECT_EQ(std::get<Options>(plain).height, 200);
}

TEST(PictureError, ShownColoursAgainstTheFrameAndTheirMean)
{
    FrameImage black{};  // every code 0: black shown everywhere
    std::vector<std::uint8_t> rgb(rgbRowBytes * 2);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(1 + i % 3);
    std::vector<std::uint8_t> shown(rgb.size(), 0xEE);
    shownPicture(black, 2, shown.data());
    EXPECT_EQ(shown, std::vector<std::uint8_t>(rgb.size(), 0));
    EXPECT_EQ(squaredError(shown.data(), rgb.data(), 2), 2 * 320 * (1 + 4 + 9));
    // A squared error of 1 a sample: 10 log10(255^2).
    EXPECT_NEAR(framePsnr(960, 1).value_or(0), 48.13, 0.005);
    EXPECT_FALSE(framePsnr(0, 1));
    EXPECT_EQ(frameLine(0, 30.0, 35.5), "frame 1: PSNR 30.00 dB, blurred 35.50 dB");
    EXPECT_EQ(frameLine(6, std::nullopt, std::nullopt), "frame 7: shown exactly");
    PsnrMean mean;
    mean.add(std::nullopt);
    EXPECT_EQ(mean.summary(), "every frame shown exactly (1 frame)");
    mean.add(30.0);
    EXPECT_EQ(mean.summary(), "mean PSNR 30.00 dB over 1 frame, 1 more shown exactly");
    mean.add(31.0);
    EXPECT_EQ(mean.summary(), "mean PSNR 30.50 dB over 2 frames, 1 more shown exactly");
}

// The blur evens out a fine texture and keeps a flat error: a checkerboard
// of +-20 about the source, and the same source shown 20 too bright.
TEST(PictureError, TheBlurEvensOutATextureButNotAFlatError)
{
    constexpr int height = 8;
    std::vector<std::uint8_t> rgb(rgbRowBytes * height, 100), texture = rgb, flat(rgb.size(), 120);
    for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = (i / 3 % 320 + i / rgbRowBytes) % 2 ? 120 : 80;
    BlurredError blurred(height);
    double samples = 3.0 * 320 * height;
    EXPECT_EQ(squaredError(texture.data(), rgb.data(), height), 400 * samples);
    EXPECT_LT(blurred.of(texture.data(), rgb.data()), 0.1 * samples);
    EXPECT_NEAR(blurred.of(flat.data(), rgb.data()), 400 * samples, 1e-3 * samples);
    EXPECT_EQ(blurred.of(rgb.data(), rgb.data()), 0);
}

// Of three frames, the still source's pixels that jump by more than two
// levels count, and the moved ones or the small steps do not.
TEST(PictureError, FlickerCountsJumpsWhereTheSourceStaysStill)
{
    FlickerCount flicker(1);
    std::vector<std::uint8_t> rgb(rgbRowBytes, 50), shown(rgbRowBytes, 51);
    flicker.add(shown.data(), rgb.data());
    EXPECT_FALSE(flicker.percent());
    std::vector<std::uint8_t> nextRgb = rgb, nextShown = shown;
    nextShown[0] = 51 + 35;       // a jump where the source is still: counts
    nextShown[3 * 1 + 2] = 51 + 34;  // two levels: no
    nextShown[3 * 2 + 1] = 0;     // a jump where the source moved by 8: no
    nextRgb[3 * 2] = 58;
    flicker.add(nextShown.data(), nextRgb.data());
    flicker.add(nextShown.data(), nextRgb.data());
    EXPECT_DOUBLE_EQ(flicker.percent().value_or(0), 100.0 / 640);
    PictureStats stats(1);
    stats.add(30.0, 36.0, shown.data(), rgb.data());
    stats.add(32.0, 37.0, nextShown.data(), nextRgb.data());
    EXPECT_EQ(stats.summary(), "mean PSNR 31.00 dB over 2 frames, blurred 36.50 dB, flicker 0.312 %");
}

// The default thread count follows the affinity mask, as taskset narrows it.
TEST(UsableCores, CountsTheAffinityMask)
{
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usableCores(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    int pinned = usableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, 1);
}

}  // namespace
