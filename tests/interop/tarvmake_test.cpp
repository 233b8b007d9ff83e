// tarvmake end to end: ffmpeg makes short clips, tarvmake turns them into
// Tarvex files, and the files' pictures and sound are checked against what
// the clips hold: geometry, sync, lengths, the converters' own bytes.

#include "interop/tarvmake_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Clips made for the tests here, each when a test first wants it (ctest
// runs every test in a process of its own).
struct Clips {
    std::string folder;
    std::string made[6];

    const std::string& clip(int which, const char* name, const std::vector<std::string>& arguments)
    {
        if (made[which].empty()) {
            made[which] = folder + "/" + name;
            std::vector<std::string> command = arguments;
            command.push_back(made[which]);
            makeClip(command);
        }
        return made[which];
    }
    // 640 x 360 at 30 fps, 2 s: red top half, blue bottom half; 1 s of stereo sound
    const std::string& halves()
    {
        return clip(0, "halves.mkv",
                    {"-f", "lavfi", "-i", "color=red:s=640x360:r=30,drawbox=y=180:h=180:w=640:color=blue:t=fill",
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-t", "2", "-ac", "2",
                     "-c:v", "mpeg4", "-q:v", "2", "-c:a", "mp2"});
    }
    // 64 x 48 at 10 fps, 0.5 s: red top half, blue bottom half (a palette of those two, not dithered), as
    // a GIF whose header says its pixels are 1:4
    const std::string& squeezedGif()
    {
        return clip(5, "squeezed.gif",
                    {"-f", "lavfi", "-i",
                     "color=red:s=64x48:r=10:d=0.5,drawbox=y=24:h=24:w=64:color=blue:t=fill,setsar=1/4,split[a][b];"
                     "[a]palettegen[p];[b][p]paletteuse=dither=none"});
    }
    // testsrc2, 320 x 200 at 25 fps, 1 s, no sound
    const std::string& pattern()
    {
        return clip(1, "pattern.mkv",
                    {"-f", "lavfi", "-i", "testsrc2=size=320x200:rate=25", "-t", "1", "-c:v", "mpeg4", "-q:v", "2"});
    }
    // 2 s of a 440 Hz sine at 1/8 of full scale in each of 1, 2 or 6 channels (5.1), with a grey picture
    const std::string& quiet(int channels = 1)
    {
        std::string sine = "0.125*sin(2*PI*440*t)", each = sine;
        for (int c = 1; c < channels; ++c) each += "|" + sine;
        const char* layout = channels == 6 ? "5.1" : channels == 2 ? "stereo" : "mono";
        return clip(channels == 6 ? 4 : channels + 1, (std::string("quiet_") + layout + ".mkv").c_str(),
                    {"-f", "lavfi", "-i", "color=gray:s=64x48:r=25", "-f", "lavfi", "-i",
                     "aevalsrc=" + each + ":s=44100:c=" + layout, "-t", "2", "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
    }
};

Clips clips;

class TarvmakeTest : public WithScratchFolder<> {
protected:
    static void SetUpTestSuite() { clips.folder = makeScratchFolder(); }
    static void TearDownTestSuite()
    {
        removeScratchFolder(clips.folder);
        clips = Clips{};
    }

    ProgramResult tarvmake(const std::vector<std::string>& arguments) { return runTarvmake(arguments, {}); }
};

enum class Colour { black, red, blue, other };

Colour colourAt(const Bytes& rgb, std::size_t at)
{
    int r = rgb[at], g = rgb[at + 1], b = rgb[at + 2];
    if (r < 40 && g < 40 && b < 40) return Colour::black;
    if (r > 180 && g < 60 && b < 60) return Colour::red;
    if (b > 180 && r < 60 && g < 60) return Colour::blue;
    return Colour::other;
}

struct Band {
    int first, last;  // rows, both included
    Colour colour;
};

// Inside every band of every frame, the pixel in the middle column has the
// band's colour, and column 10 too, or black with a bar at the sides; the
// row at each edge of a band may blend with its neighbour.
void expectBands(const Bytes& rgb, int height, const std::vector<Band>& bands, bool sideBars)
{
    std::size_t frameBytes = std::size_t{320} * 3 * height;
    ASSERT_GT(rgb.size(), 0u);
    for (std::size_t frame = 0; frame < rgb.size() / frameBytes; ++frame)
        for (const Band& band : bands)
            for (int y = band.first + 1; y < band.last; ++y) {
                std::size_t row = frame * frameBytes + std::size_t{320} * 3 * y;
                ASSERT_EQ(colourAt(rgb, row + 3 * 160), band.colour) << "frame " << frame << " row " << y;
                ASSERT_EQ(colourAt(rgb, row + 3 * 10), sideBars ? Colour::black : band.colour)
                    << "frame " << frame << " row " << y;
            }
}

struct GeometryCase {
    const char* name;
    std::vector<std::string> options;
    int height;
    std::vector<Band> bands;
    bool sideBars;
    const std::string& (Clips::*clip)() = &Clips::halves;
};

void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

// The rows are for an NTSC screen unless they name another.
// The 16:9 clip on an NTSC screen (lores pixels 5:6) fills 320 x 150;
// below 150 lines it is pillarboxed, and crop cuts the middle out of it.
const GeometryCase geometryCases[] = {
    {"letterbox_1", {"--height", "1"}, 1, {}, false},
    {"letterbox_3", {"--height", "3"}, 3, {}, false},
    {"letterbox_117", {"--height", "117"}, 117, {{0, 58, Colour::red}, {59, 116, Colour::blue}}, true},
    {"letterbox_151", {"--height", "151"}, 151, {{0, 74, Colour::red}, {75, 149, Colour::blue}, {150, 150, Colour::black}},
     false},
    {"letterbox_200", {}, 200,
     {{0, 24, Colour::black}, {25, 99, Colour::red}, {100, 174, Colour::blue}, {175, 199, Colour::black}}, false},
    {"letterbox_216", {"--height", "216"}, 216,
     {{0, 32, Colour::black}, {33, 107, Colour::red}, {108, 182, Colour::blue}, {183, 215, Colour::black}}, false},
    {"square_200", {"--aspect", "square"}, 200,
     {{0, 9, Colour::black}, {10, 99, Colour::red}, {100, 189, Colour::blue}, {190, 199, Colour::black}}, false},
    {"pal_216", {"--aspect", "pal", "--height", "216"}, 216,
     {{0, 11, Colour::black}, {12, 107, Colour::red}, {108, 203, Colour::blue}, {204, 215, Colour::black}}, false},
    {"crop_1", {"--fit", "crop", "--height", "1"}, 1, {}, false},
    {"crop_3", {"--fit", "crop", "--height", "3"}, 3, {}, false},
    {"crop_117", {"--fit", "crop", "--height", "117"}, 117, {{0, 58, Colour::red}, {59, 116, Colour::blue}}, false},
    {"crop_151", {"--fit", "crop", "--height", "151"}, 151, {{0, 75, Colour::red}, {76, 150, Colour::blue}}, false},
    {"crop_216", {"--fit", "crop", "--height", "216"}, 216, {{0, 107, Colour::red}, {108, 215, Colour::blue}}, false},
    // Every line shown twice: half the lines, each pixel twice as tall on the screen, 75 of 100 lines on
    // NTSC and 96 of 108 on PAL.
    {"double_ntsc", {"--double", "--aspect", "ntsc"}, 100,
     {{0, 11, Colour::black}, {12, 49, Colour::red}, {49, 87, Colour::blue}, {87, 99, Colour::black}}, false},
    {"double_pal_216", {"--double", "--aspect", "pal", "--height", "216"}, 108,
     {{0, 5, Colour::black}, {6, 54, Colour::red}, {54, 102, Colour::blue}, {102, 107, Colour::black}}, false},
    // Pixels of another shape than the input says: the 16:9 clip as 4:3 fills 320 x 200; the 1:4 GIF's
    // pixels are taken as square (4:3) unless told, and at 1:4 it is a quarter as wide (80 columns).
    {"source_aspect_3_4", {"--source-aspect", "3:4"}, 200, {{0, 99, Colour::red}, {100, 199, Colour::blue}}, false},
    {"gif_pixels_square", {}, 200, {{0, 99, Colour::red}, {100, 199, Colour::blue}}, false, &Clips::squeezedGif},
    {"gif_source_aspect_1_4", {"--source-aspect", "1:4"}, 200, {{0, 99, Colour::red}, {100, 199, Colour::blue}}, true,
     &Clips::squeezedGif},
};

class TarvmakeGeometry : public TarvmakeTest, public testing::WithParamInterface<GeometryCase> {};

TEST_P(TarvmakeGeometry, EveryHeightAndFit)
{
    const GeometryCase& c = GetParam();
    std::vector<std::string> options{"--aspect", "ntsc"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    options.insert(options.end(), {"--duration", "0.2"});
    Bytes trv = tarvexFrom(options, (clips.*c.clip)(), folder + "/out.trv");
    TarvexLayout layout = readTarvexLayout(trv);
    EXPECT_TRUE(layout.wholeRecords);
    EXPECT_EQ(layout.records, 5);
    EXPECT_EQ(layout.height, c.height);
    expectBands(decodeTarvexPictures(trv), c.height, c.bands, c.sideBars);
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeGeometry, testing::ValuesIn(geometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

using TarvmakeMakes = TarvmakeTest;

TEST_F(TarvmakeMakes, OneLineOfSummaryAndTheSoundCutToThePictures)
{
    ProgramResult run = tarvmake({"--stereo", clips.halves(), folder + "/out.trv"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, folder + "/out.trv: 50 frames of 320 x 200 at 25 fps for a PAL screen, 11000 Hz stereo (440 samples a "
                                   "frame, period 325), normalized (+21.1 dB), 2444014 bytes, 1193 KB/s\n");
    Bytes trv = readFileBytes(folder + "/out.trv");
    TarvexLayout layout = readTarvexLayout(trv);
    ASSERT_EQ(layout.records, 50);
    ASSERT_EQ(layout.channels, 2);
    // One second of sound, then silence (0 once signed) to the last frame.
    for (std::int64_t f = 0; f < layout.records; ++f) {
        const std::uint8_t* sound = recordSound(trv, layout, f);
        bool silent = std::all_of(sound, sound + 2 * 440, [](std::uint8_t s) { return s == 0; });
        EXPECT_EQ(silent, f >= 26) << "frame " << f;
    }
}

TEST_F(TarvmakeMakes, MaxRateSaysWhatItChoseAndTheSummaryHowToPlay)
{
    ProgramResult run = tarvmake({"--max-rate", "500", "--duration", "0.2", clips.pattern(), folder + "/out.trv"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.rfind("tarvmake: for --max-rate 500: 20 fps, 100 lines each shown twice: 479 KB/s\n", 0), 0u)
        << run.output;
    EXPECT_NE(run.output.find(": 4 frames of 320 x 100 at 20 fps for a PAL screen, "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(", 479 KB/s; every line is shown twice (200 on the screen): play it with TarvPlay FILE "
                              "DOUBLE, or tarvplay --double\n"),
              std::string::npos)
        << run.output;
    TarvexLayout layout = readTarvexLayout(readFileBytes(folder + "/out.trv"));
    EXPECT_EQ(layout.height, 100);
    EXPECT_EQ(layout.records, 4);
}

struct GainCase {
    const char* name;
    int sourceChannels;
    std::vector<std::string> options;
    int peak;             // of the signed samples
    const char* warning;  // the clipping warning, or none
};

TEST_F(TarvmakeMakes, GainAndNormalizeRaiseTheSound)
{
    // A sine at 1/8 of full scale peaks at 16 of 128, also mixed down from
    // the same sine in every channel (5.1's low frequency channel aside).
    // Raised 6 dB past full scale, a sine is cut where it stands above half
    // its peak: two thirds of the time.
    const GainCase cases[] = {
        {"as_it_is", 1, {"--no-normalize"}, 16, nullptr},
        {"gain_6", 1, {"--no-normalize", "--gain", "6"}, 32, nullptr},
        {"normalized_by_default", 1, {}, 127, nullptr},
        {"normalize_minus_6", 1, {"--normalize", "--gain=-6"}, 64, nullptr},
        {"normalize_plus_6_clips", 1, {"--gain=6"}, 127, "warning: --gain 6 pushes 6"},
        {"gain_30_clips", 1, {"--no-normalize", "--gain=30"}, 127, "warning: --gain 30 pushes 8"},
        {"stereo_as_it_is", 2, {"--no-normalize"}, 16, nullptr},
        {"stereo_normalize", 2, {}, 127, nullptr},
        {"stereo_normalize_kept_stereo", 2, {"--stereo"}, 127, nullptr},
        {"5.1_as_it_is", 6, {"--no-normalize"}, 16, nullptr},
        {"5.1_normalize", 6, {}, 127, nullptr},
        {"5.1_normalize_stereo", 6, {"--stereo"}, 127, nullptr}};
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--duration", "0.4", clips.quiet(c.sourceChannels), folder + "/out.trv"});
        ProgramResult run = tarvmake(arguments);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("warning") != std::string::npos, c.warning != nullptr) << run.output;
        if (c.warning) {
            EXPECT_NE(run.output.find(c.warning), std::string::npos) << run.output;
        }
        Bytes trv = readFileBytes(folder + "/out.trv");
        TarvexLayout layout = readTarvexLayout(trv);
        int peak = 0;
        for (std::int64_t f = 0; f < layout.records; ++f) {
            const std::uint8_t* sound = recordSound(trv, layout, f);
            for (int i = 0; i < layout.samplesPerFrame * layout.channels; ++i)
                peak = std::max(peak, std::abs(int{static_cast<std::int8_t>(sound[i])}));
        }
        EXPECT_NEAR(peak, c.peak, 1);
    }
}

struct KeptInputsCase {
    const char* name;
    std::vector<std::string> options;
    bool rev101;
    bool dither;
    bool stereoClip;
};

void PrintTo(const KeptInputsCase& c, std::ostream* out) { *out << c.name; }

const KeptInputsCase keptInputsCases[] = {
    {"rev103_dither", {"--coder", "greedy", "--dither", "--height", "117"}, false, true, false},
    {"rev103_no_dither_stereo", {"--coder=greedy", "--stereo", "--fit", "crop"}, false, false, true},
    {"rev101", {"--rev101", "--fps", "10", "--height", "33"}, true, false, false},
};

class TarvmakeKeepsInputs : public TarvmakeTest, public testing::WithParamInterface<KeptInputsCase> {};

TEST_P(TarvmakeKeepsInputs, FromWhichTheConverterWritesTheSameBytes)
{
    const KeptInputsCase& c = GetParam();
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--keep-inputs", folder + "/kept"});
    Bytes expected = tarvexFrom(options, c.stereoClip ? clips.halves() : clips.pattern(), folder + "/made.trv");
    std::string answers = "y\n" + folder + "/kept/sound.wav\n" + folder + "/converted.trv\n";
    if (!c.rev101) answers += c.dither ? "y\n" : "n\n";
    ProgramResult converted = runProgram("/usr/bin/env",
                                         {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", c.rev101 ? TARVCONV101_PATH : TARVCONV_PATH,
                                          folder + "/kept/movie.avi"},
                                         answers);
    ASSERT_EQ(converted.status, 0) << converted.output;
    EXPECT_GT(readTarvexLayout(expected).records, 0);
    EXPECT_EQ(firstDifference(expected, readFileBytes(folder + "/converted.trv")), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeKeepsInputs, testing::ValuesIn(keptInputsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarvmakeMakes, ALongMovieWithoutATemporaryFolder)
{
    // Ten minutes at 2 fps: 1200 records of one line, the temporary folder one that cannot be written.
    std::string movie = folder + "/long.mkv";
    makeClip({"-f", "lavfi", "-i", "color=gray:s=32x18:r=2", "-f", "lavfi", "-i", "sine=sample_rate=8000", "-t",
              "600", "-c:v", "mpeg4", "-c:a", "pcm_u8", movie});
    ProgramResult run = runTarvmake({"--height", "1", "--fps", "2", "--quiet", movie, folder + "/long.trv"},
                                    {"TMPDIR=" + folder + "/none"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    TarvexLayout layout = readTarvexLayout(readFileBytes(folder + "/long.trv"));
    EXPECT_TRUE(layout.wholeRecords);
    EXPECT_EQ(layout.records, 1200);
}

struct NameCase {
    const char* name;
    const char* input;
    const char* output;
    const char* temporary;  // the name of TMPDIR
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const NameCase nameCases[] = {
    {"blanks", " in put.mkv", "out put.trv", "a b"},
    {"leading_dash", "-in.mkv", "-out.trv", "-t"},
    {"quotes", "in\"'.mkv", "out\"'.trv", "q\"'"},
    {"line_ends", "in\nput.mkv", "out\nput.trv", "x\ny"},
    {"percent_and_colon", "in%03d:x.mkv", "file:out.trv", "%d"},
};

class TarvmakeNames : public TarvmakeTest, public testing::WithParamInterface<NameCase> {};

// Siblings of the output and the files of a temporary folder stay as they are.
TEST_P(TarvmakeNames, AreTakenAsTheyStand)
{
    const NameCase& c = GetParam();
    std::string temporary = folder + "/" + c.temporary;
    std::filesystem::create_directory(temporary);
    std::filesystem::copy_file(clips.pattern(), folder + "/" + c.input);
    Bytes sibling{'k', 'e', 'e', 'p'};
    for (const std::string& name : {folder + "/pcm", folder + "/movie.avi", temporary + "/pcm"})
        writeFileBytes(name, sibling);
    ProgramResult run = runTarvmake({"--duration", "0.2", "--", folder + "/" + c.input, folder + "/" + c.output},
                                    {"TMPDIR=" + temporary});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readTarvexLayout(readFileBytes(folder + "/" + c.output)).records, 5);
    for (const std::string& name : {folder + "/pcm", folder + "/movie.avi", temporary + "/pcm"})
        EXPECT_EQ(readFileBytes(name), sibling) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 5) << "a temporary file was left";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeNames, testing::ValuesIn(nameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarvmakeMakes, AnImageSequenceOnePictureAFrame)
{
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v", "7", folder + "/img%03d.png"});
    Bytes trv = tarvexFrom({"--fps", "5"}, folder + "/img%03d.png", folder + "/out.trv");
    TarvexLayout layout = readTarvexLayout(trv);
    EXPECT_EQ(layout.records, 7);
    EXPECT_EQ(layout.samplesPerFrame, 2204);  // 11020 Hz
    // Each picture of the sequence its own frame: the moving pattern differs from the first to the last.
    EXPECT_NE(Bytes(recordPicture(trv, layout, 0), recordSound(trv, layout, 0)),
              Bytes(recordPicture(trv, layout, 6), recordSound(trv, layout, 6)));
}

struct SoundAloneCase {
    const char* name;
    bool cover;                        // the MP3 holds the picture as its cover
    std::vector<std::string> options;  // "@picture" stands for the picture's file
    bool black;                        // black frames, or the picture's bands
};

// A 4:3 picture (red top half, blue bottom half) pillarboxed in 320 x 200 on PAL, or black frames, for the
// sound's 1.54 s: 39 frames.
TEST_F(TarvmakeMakes, AFilmOfASoundAlone)
{
    std::string picture = folder + "/picture.png", plain = folder + "/plain.mp3", covered = folder + "/covered.mp3";
    makeClip({"-f", "lavfi", "-i", "color=red:s=64x48,drawbox=y=24:h=24:w=64:color=blue:t=fill", "-frames:v", "1", picture});
    makeClip({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1.5", plain});
    makeClip({"-i", plain, "-i", picture, "-map", "0", "-map", "1", "-c:a", "copy", "-c:v", "png", "-disposition:v",
              "attached_pic", covered});
    makeClip({"-f", "lavfi", "-i", "color=black:s=16x16", "-frames:v", "1", folder + "/black.png"});
    const SoundAloneCase cases[] = {{"black", false, {}, true},
                                    {"cover", true, {}, false},
                                    {"picture", false, {"--picture", "@picture"}, false},
                                    {"picture_over_the_cover", true, {"--picture", "@black"}, true}};
    for (const SoundAloneCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options;
        for (const std::string& option : c.options)
            options.push_back(option == "@picture" ? picture : option == "@black" ? folder + "/black.png" : option);
        Bytes trv = tarvexFrom(options, c.cover ? covered : plain, folder + "/out.trv");
        TarvexLayout layout = readTarvexLayout(trv);
        EXPECT_EQ(layout.records, 39);
        Bytes rgb = decodeTarvexPictures(trv);
        if (c.black) {
            EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v == 0; }));
        } else {
            expectBands(rgb, 200, {{0, 99, Colour::red}, {100, 199, Colour::blue}}, true);
        }
        int peak = 0;
        for (std::int64_t f = 0; f < layout.records; ++f)
            for (int i = 0; i < layout.samplesPerFrame; ++i)
                peak = std::max(peak, std::abs(int{static_cast<std::int8_t>(recordSound(trv, layout, f)[i])}));
        EXPECT_GE(peak, 126);
    }
}

// An interlaced movie (its fields 1/50 s apart, the probe saying top field first) is deinterlaced unless
// told not to be.
TEST_F(TarvmakeMakes, AnInterlacedMovieIsDeinterlaced)
{
    std::string movie = folder + "/interlaced.mkv";
    makeClip({"-f", "lavfi", "-i", "testsrc2=size=320x400:rate=50,tinterlace=mode=interleave_top,setfield=tff", "-t",
              "0.4", "-c:v", "mpeg2video", "-q:v", "2", "-flags", "+ilme+ildct", "-top", "1", movie});
    Bytes byDefault = tarvexFrom({}, movie, folder + "/default.trv");
    ASSERT_GT(readTarvexLayout(byDefault).records, 0);
    EXPECT_EQ(firstDifference(byDefault, tarvexFrom({"--deinterlace"}, movie, folder + "/on.trv")), "");
    EXPECT_NE(firstDifference(byDefault, tarvexFrom({"--no-deinterlace"}, movie, folder + "/off.trv")), "");
}

// ffmpeg scales the pictures before the frame rate repeats them, for a movie no faster than the film, and
// after it drops some of a faster one's: the same film as with the scaling always after the frame rate,
// as a stand-in for ffmpeg that puts it there shows, with the filters tarvmake asked for in its log.
struct ScalingOrderCase {
    const char* name;
    const std::string& (Clips::*clip)();
    std::vector<std::string> options;
    bool scalesFirst;
};

void PrintTo(const ScalingOrderCase& c, std::ostream* out) { *out << c.name; }

const ScalingOrderCase scalingOrderCases[] = {
    {"slower_10_of_25", &Clips::squeezedGif, {}, true},
    {"as_fast_30_of_30", &Clips::halves, {"--fps", "30", "--aspect", "ntsc"}, true},
    {"faster_25_of_12", &Clips::pattern, {"--fps", "12", "--coder", "pixel"}, false},
};

class TarvmakeScalingOrder : public TarvmakeTest, public testing::WithParamInterface<ScalingOrderCase> {};

TEST_P(TarvmakeScalingOrder, GivesTheSameFilm)
{
    const ScalingOrderCase& c = GetParam();
    std::string standIn = folder + "/ffmpeg", log = folder + "/filters.log";
    std::string script = "#!/bin/sh\nfor a do\n  shift\n  case $a in *fps=*)\n    echo \"$a\" >>'" + log +
                         "'\n    a=$(printf '%s' \"$a\" | sed -E 's/(scale=[^,]*),(fps=[^,]*)/\\2,\\1/')\n  esac\n"
                         "  set -- \"$@\" \"$a\"\ndone\nexec ffmpeg \"$@\"\n";
    writeFileBytes(standIn, Bytes(script.begin(), script.end()));
    chmod(standIn.c_str(), 0755);
    Bytes film = tarvexFrom(c.options, (clips.*c.clip)(), folder + "/film.trv");
    ASSERT_GT(readTarvexLayout(film).records, 0);

    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--quiet", (clips.*c.clip)(), folder + "/after.trv"});
    ProgramResult run = runTarvmake(arguments, {"TARVMAKE_FFMPEG=" + standIn, "TARVMAKE_FFPROBE=/usr/bin/ffprobe"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(firstDifference(film, readFileBytes(folder + "/after.trv")), "");
    Bytes asked = readFileBytes(log);
    std::string filters(asked.begin(), asked.end());
    EXPECT_EQ(filters.find(",fps=") > filters.find(",scale="), c.scalesFirst) << filters;
}

INSTANTIATE_TEST_SUITE_P(Cases, TarvmakeScalingOrder, testing::ValuesIn(scalingOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixel art scaled ten times: nearest copies each pixel, so the scaled frames (as --keep-inputs writes
// them) hold its two colours alone; bicubic, ffmpeg's own, blends them at every edge.
TEST_F(TarvmakeMakes, TheScalerNearestKeepsPixelArtSharp)
{
    std::string art = folder + "/art.png";
    makeClip({"-f", "lavfi", "-i", "color=black:s=32x20,geq=lum='255*mod(X+Y\\,2)':cb=128:cr=128", "-frames:v", "1", art});
    for (const char* scaler : {"nearest", "bicubic"}) {
        SCOPED_TRACE(scaler);
        std::string kept = folder + "/kept_" + scaler;
        tarvexFrom({"--aspect", "square", "--duration", "0.04", "--scaler", scaler, "--keep-inputs", kept}, art,
                   folder + "/out.trv");
        Bytes rgb = decodeToRgb(kept + "/movie.avi", folder);
        ASSERT_EQ(rgb.size(), std::size_t{320} * 200 * 3);
        std::size_t pure = 0;
        for (std::size_t at = 0; at < rgb.size(); at += 3)
            pure += (rgb[at] == 0 || rgb[at] == 255) && rgb[at + 1] == rgb[at] && rgb[at + 2] == rgb[at];
        if (std::string(scaler) == "nearest") {
            EXPECT_EQ(pure, rgb.size() / 3);
        } else {
            EXPECT_LT(pure, rgb.size() / 6);
        }
    }
}

// A line of subtitles from 0.5 s on, burnt into black pictures: from a file, one whose name the filter
// graph would read otherwise, and the movie's own subtitle stream. Frame 12 (0.48 s) is black, frame 13
// (0.52 s) on shows the white letters.
TEST_F(TarvmakeMakes, SubtitlesBurntIn)
{
    std::string subtitles = folder + "/words.srt", odd = folder + "/a'b, [c]; d:e\\f.srt";
    std::string movie = folder + "/black.mkv", own = folder + "/own.mkv";
    const char text[] = "1\n00:00:00,500 --> 00:00:05,000\nHELLO AMIGA\n";
    writeFileBytes(subtitles, Bytes(text, text + sizeof text - 1));
    writeFileBytes(odd, Bytes(text, text + sizeof text - 1));
    makeClip({"-f", "lavfi", "-i", "color=black:s=320x240:r=25", "-t", "1", "-c:v", "mpeg4", movie});
    makeClip({"-i", movie, "-i", subtitles, "-map", "0", "-map", "1", "-c", "copy", "-c:s", "srt", own});
    for (const auto& [input, file] : {std::pair{movie, subtitles}, std::pair{movie, odd}, std::pair{own, own}}) {
        SCOPED_TRACE(file);
        Bytes rgb = decodeTarvexPictures(tarvexFrom({"--subtitles", file}, input, folder + "/out.trv"));
        std::size_t frameBytes = std::size_t{320} * 3 * 200;
        ASSERT_EQ(rgb.size(), 25 * frameBytes);
        for (std::size_t frame = 0; frame < 25; ++frame) {
            auto begin = rgb.begin() + static_cast<std::ptrdiff_t>(frame * frameBytes);
            EXPECT_EQ(*std::max_element(begin, begin + static_cast<std::ptrdiff_t>(frameBytes)) > 200, frame >= 13)
                << "frame " << frame;
        }
    }
}

// What tarvmake writes to a pseudo-terminal as its standard output and error.
std::string onTerminal(const std::vector<std::string>& arguments)
{
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no terminal";
    std::vector<char*> argv{const_cast<char*>(TARVMAKE_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        setsid();
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        close(slave);
        execv(TARVMAKE_PATH, argv.data());
        _exit(127);
    }
    close(slave);
    std::string screen;
    char block[4096];
    for (pollfd readable{master, POLLIN, 0}; poll(&readable, 1, 20000) == 1;) {
        ssize_t got = read(master, block, sizeof block);
        if (got <= 0) break;
        screen.append(block, static_cast<std::size_t>(got));
    }
    close(master);
    waitpid(child, nullptr, 0);
    return screen;
}

TEST_F(TarvmakeMakes, AProgressLineOnATerminalOnly)
{
    std::string screen = onTerminal({clips.pattern(), folder + "/out.trv"});
    EXPECT_NE(screen.find("\rtarvmake: 1 of 25 frames (4 %), "), std::string::npos) << screen;
    // No time left in the first seconds, whose rate says little; the line is taken away before the
    // summary, which stands alone on its line.
    EXPECT_EQ(screen.find(" left"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" fps\033[K\r\033[K" + folder + "/out.trv: 25 frames of 320 x 200 at 25 fps for a PAL screen, no sound"), std::string::npos)
        << screen;
    EXPECT_EQ(onTerminal({"--quiet", clips.pattern(), folder + "/out.trv"}), "");
}

TEST_F(TarvmakeMakes, HelpAndVersion)
{
    ProgramResult help = tarvmake({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: tarvmake [options] INPUT OUTPUT.trv\n", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("square pixels [pal]"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("no progress line, no warnings, no summary"), std::string::npos) << help.output;
    EXPECT_EQ(tarvmake({"-h"}).output, help.output);
    ProgramResult version = tarvmake({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("tarvmake 1.", 0), 0u) << version.output;
}

}  // namespace
