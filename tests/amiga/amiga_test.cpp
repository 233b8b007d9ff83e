// TarvPlay on an emulated A500 (tools/amiga-run, fs-uae under Xvfb): the held
// frame's screen against `tarvplay --aspect square --frames`, the sound
// blocks and period that the player counts, and a bad file's line;
// amiga-run's own ends (a display that never answers, the script killed
// outright) and the film's names.

#include "support/child_process.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/wait_until.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;

namespace {

struct Shape {
    int height;
    int samplesPerFrame;
    int period;
    int channels;
    int frames;
};

enum class Source { Pattern, ModifyFirst, Movie, BadHeight };

struct AmigaCase {
    const char* name;
    Source source;
    Shape shape;  // of the pattern file; the movie's comes from tarvconv
    bool ntsc;
    int frame;  // held and compared; 0 plays the file to its end
    int slow;   // video frames that every whole record takes to read, 0 for the emulator's own speed
    bool doubled;  // DOUBLE: every line shown twice
    bool a1200;    // an A1200 (AGA) instead of an A500
};

void PrintTo(const AmigaCase& c, std::ostream* out) { *out << c.name; }

// The codes of row y of frame f, four kinds of row in turn: base colours in
// bands, ramps of modify codes, fringes where base and modify codes alternate,
// and single-pixel columns. Column 0 takes a base colour, as greedy writes it,
// or (modifyFirst) the row's own code there, a change of the border's black
// in every row but the bands.
int patternCode(int x, int y, int frame, bool modifyFirst)
{
    int kind = y % 4;
    if (kind == 0) return (x / 20 + frame + y / 4) % 16;
    if (x == 0 && !modifyFirst) return (frame + y) % 16;
    if (x == 0 && kind == 3) return 16 * (1 + y / 4 % 3) + (frame + y) % 16;
    if (kind == 1) return 16 * (1 + x / 16 % 3) + (x + frame) % 16;
    if (kind == 2) return x % 2 ? 16 * (1 + x / 2 % 3) + (x * 7 + frame) % 16 : x / 2 % 16;
    if (x % (5 + frame) == 0) return 15;
    return x % 7 == 0 ? 48 + 9 : 0;
}

void putBe16(Bytes& bytes, int value)
{
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// One row as six 40-byte bitplanes, the plane of code bit 0 first.
void appendPlaneRow(Bytes& bytes, const std::array<int, 320>& codes)
{
    for (int plane = 0; plane < 6; ++plane)
        for (int byte = 0; byte < 40; ++byte) {
            int packed = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (codes[static_cast<std::size_t>(8 * byte + bit)] >> plane & 1) packed |= 0x80 >> bit;
            bytes.push_back(static_cast<std::uint8_t>(packed));
        }
}

Bytes tarvexHeader(const Shape& shape)
{
    Bytes bytes{'T', 'R', 'V', 'X'};
    for (int value : {shape.samplesPerFrame, shape.period, shape.channels, shape.height, 320}) putBe16(bytes, value);
    return bytes;
}

// The pattern, and square waves that differ by frame and by channel.
Bytes patternFile(const Shape& shape, bool modifyFirst = false)
{
    Bytes bytes = tarvexHeader(shape);
    for (int frame = 1; frame <= shape.frames; ++frame) {
        std::array<int, 320> codes{};
        for (int y = 0; y < shape.height; ++y) {
            for (int x = 0; x < 320; ++x) codes[static_cast<std::size_t>(x)] = patternCode(x, y, frame, modifyFirst);
            appendPlaneRow(bytes, codes);
        }
        for (int channel = 0; channel < (shape.channels == 2 ? 2 : 1); ++channel)
            for (int i = 0; i < shape.samplesPerFrame; ++i)
                bytes.push_back(static_cast<std::uint8_t>(i / (4 + frame + 3 * channel) % 2 ? 60 : -60));
    }
    return bytes;
}

constexpr int movieFrames = 25;

// 25 frames of 200 lines at 25 per second with an 11025 Hz tone, through tarvconv.
Bytes convertedMovie(const ScratchFolder& space)
{
    MovieHeader header;
    header.frames = movieFrames;
    std::vector<Picture> frames;
    for (int f = 0; f < movieFrames; ++f) frames.push_back(patternPicture(header.height, f));
    Bytes samples;
    for (int i = 0; i < 11025 * 2; ++i)
        samples.push_back(static_cast<std::uint8_t>(128 + std::lround(100 * std::sin(i * 2 * M_PI * 440 / 11025))));
    EXPECT_TRUE(writeFileBytes(space.path("movie.avi"), simpleMovie(header, frames)));
    EXPECT_TRUE(writeFileBytes(space.path("movie.wav"), wavFile(11025, 1, samples)));
    ProgramResult run = runProgram(TARVCONV_PATH, {space.path("movie.avi")},
                                   "y\n" + space.path("movie.wav") + "\n" + space.path("movie.trv") + "\ny\n");
    EXPECT_EQ(run.status, 0) << run.output;
    return readFileBytes(space.path("movie.trv"));
}

int be16(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::int16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The period the player must set: the file's, or on PAL, where the colour
// clock is 3546895 Hz, the one that keeps its sample rate; 447 with no sound.
int playedPeriod(int period, int samplesPerFrame, bool ntsc)
{
    if (samplesPerFrame == 0) period = 447;
    return ntsc ? period : static_cast<int>((2LL * period * 3546895 + 3579545) / (2 * 3579545));
}

// A PNG's pixels as 8-bit RGB, through ImageMagick.
Bytes pixels(const std::string& png, const ScratchFolder& space)
{
    std::string raw = space.path("pixels.rgb");
    ProgramResult run = runProgram("/usr/bin/convert", {png, "-depth", "8", "rgb:" + raw}, "");
    EXPECT_EQ(run.status, 0) << run.output;
    Bytes bytes = readFileBytes(raw);
    std::remove(raw.c_str());
    return bytes;
}

class AmigaRun : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(TARVPLAY_AMIGA).empty() || !fileExists(TARVPLAY_AMIGA))
            GTEST_SKIP() << "TarvPlay is not built: the m68k-linux-gnu binutils are not installed";
        if (!fileExists(FS_UAE_PATH)) GTEST_SKIP() << "fs-uae is not installed";
        for (const char* tool : {"Xvfb", "xdotool", "convert"})
            if (findProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }

    // amiga-run on the test's own X server, run through env with its words
    // first (a folder to run in, the environment).
    ProgramResult amigaRun(const std::vector<std::string>& arguments, const std::vector<std::string>& envWords = {})
    {
        XvfbDisplay display;
        if (!display.ready()) ADD_FAILURE() << "Xvfb did not start";
        std::vector<std::string> command = envWords;
        command.insert(command.end(), {AMIGA_RUN_PATH, "--player", TARVPLAY_AMIGA, "--timeout", "60"});
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runProgram("/usr/bin/env", command, "", 120);
    }

    // The screenshot shot.png against frame `frame` of `trv` as tarvplay --frames
    // writes it, with --double when doubled.
    void expectShotShows(const std::string& trv, int frame, int height, bool doubled = false)
    {
        std::vector<std::string> arguments{"--aspect", "square", "--frames", space.path("frames"), trv};
        if (doubled) arguments.insert(arguments.begin(), "--double");
        ProgramResult reference = runProgram(TARVPLAY_PATH, arguments, "");
        ASSERT_EQ(reference.status, 0) << reference.output;
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
        Bytes expected = pixels(space.path("frames") + name, space), shot = pixels(space.path("shot.png"), space);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(320 * 3 * height * (doubled ? 2 : 1)));
        EXPECT_EQ(firstDifference(expected, shot), "");
    }

    ScratchFolder space;
};

class AmigaTest : public AmigaRun, public testing::WithParamInterface<AmigaCase> {};

TEST_P(AmigaTest, ShowsTheHeldFrameAndCountsTheSound)
{
    const AmigaCase& c = GetParam();
    Bytes file = c.source == Source::Movie ? convertedMovie(space)
                                           : patternFile(c.shape, c.source == Source::ModifyFirst);
    ASSERT_GT(file.size(), 14u);
    std::string trv = space.path("film.trv");
    ASSERT_TRUE(writeFileBytes(trv, file));
    int samples = be16(file, 4), period = be16(file, 6), height = be16(file, 10);
    int frames = static_cast<int>((file.size() - 14) / (240 * height + samples * (be16(file, 8) == 2 ? 2 : 1)));

    std::vector<std::string> arguments{c.ntsc ? "--ntsc" : "--pal"};
    if (c.slow) arguments.insert(arguments.end(), {"--slow", std::to_string(c.slow)});
    if (c.doubled) arguments.push_back("--double");
    if (c.a1200) arguments.push_back("--a1200");
    if (c.frame) arguments.insert(arguments.end(), {"--frame", std::to_string(c.frame), "--screenshot", space.path("shot.png")});
    arguments.push_back(trv);
    ProgramResult run = amigaRun(arguments);
    ASSERT_EQ(run.status, 0) << run.output;

    // Every block started shows its picture or counts it late; a held frame
    // is read straight from its place in the file and is the only block.
    int blocks = c.frame ? 1 : frames;
    int shown = -1, late = -1, counted = -1, gaps = -1, played = -1;
    char mode[8] = "";
    std::size_t at = run.output.find("TarvPlay: shown ");
    ASSERT_NE(at, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + at, "TarvPlay: shown %d frames, %d late, %d sound blocks, %d gaps, period %d %7s",
                          &shown, &late, &counted, &gaps, &played, mode), 6) << run.output;
    EXPECT_EQ(counted, blocks) << run.output;
    EXPECT_EQ(shown + late, blocks) << run.output;
    if (c.slow) {
        // A disk too slow for the film: pictures go, spread over the film, and
        // the sound stays whole. The reader runs as far ahead as its buffers
        // go, so a whole read that takes n video frames costs no sound; at
        // least 0.8 of one picture in n is shown.
        EXPECT_GE(10 * shown * c.slow, 8 * frames) << run.output;
        EXPECT_EQ(gaps, 0) << run.output;
    }
    EXPECT_EQ(played, playedPeriod(period, samples, c.ntsc)) << run.output;
    EXPECT_STREQ(mode, c.ntsc ? "NTSC" : "PAL");
    std::printf("%s", run.output.c_str());
    if (!c.frame) return;

    EXPECT_NE(run.output.find("TarvPlay: holding frame " + std::to_string(c.frame) + "\n"), std::string::npos) << run.output;
    expectShotShows(trv, c.frame, height, c.doubled);
}

const AmigaCase cases[] = {
    {"pattern_pal", Source::Pattern, {200, 320, 447, 1, 3}, false, 2, 0, false, false},
    {"pattern_ntsc", Source::Pattern, {200, 320, 447, 1, 3}, true, 3, 0, false, false},
    {"modify_codes_in_column_0", Source::ModifyFirst, {200, 320, 447, 1, 3}, false, 2, 0, false, false},
    {"movie_start", Source::Movie, {}, false, 1, 0, false, false},
    {"movie_middle", Source::Movie, {}, false, movieFrames / 2 + 1, 0, false, false},
    {"movie_end", Source::Movie, {}, false, movieFrames, 0, false, false},
    {"lines_216_ntsc", Source::Pattern, {216, 440, 324, 1, 3}, true, 2, 0, false, false},
    {"lines_17_silent", Source::Pattern, {17, 0, 0, 1, 4}, false, 3, 0, false, false},
    {"stereo_to_the_end", Source::Pattern, {100, 882, 162, 2, 6}, false, 0, 0, false, false},
    // A disk that takes n video frames for a whole record, for a film that needs
    // one every 2 (25 a second on PAL).
    {"slow_2", Source::Pattern, {200, 442, 324, 1, 100}, false, 0, 2, false, false},
    {"slow_4", Source::Pattern, {200, 442, 324, 1, 100}, false, 0, 4, false, false},
    {"slow_8", Source::Pattern, {200, 442, 324, 1, 100}, false, 0, 8, false, false},
    // 128 lines doubled fill the PAL screen, past line 255; 100 the NTSC one.
    {"double_128_pal", Source::Pattern, {128, 882, 162, 1, 3}, false, 2, 0, true, false},
    {"double_100_ntsc", Source::Pattern, {100, 882, 162, 2, 3}, true, 3, 0, true, false},
    // AGA's fetch mode and colour banks set to what the original chips show.
    {"a1200_aga", Source::Pattern, {200, 320, 447, 1, 3}, false, 2, 0, false, true},
};

INSTANTIATE_TEST_SUITE_P(Emulated, AmigaTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<AmigaCase>& info) { return std::string(info.param.name); });

// Files the player refuses, or plays otherwise than as they say, with its lines.
struct EndCase {
    const char* name;
    Shape shape;
    int height;      // written into the header after the records are made, 0 to keep it
    int cutBytes;    // taken off the end of the file
    int status;      // of amiga-run: 0 when the player played the film
    const char* lines[2];
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class AmigaEnds : public AmigaRun, public testing::WithParamInterface<EndCase> {};

TEST_P(AmigaEnds, SaysWhatItDoes)
{
    const EndCase& c = GetParam();
    Bytes file = patternFile(c.shape);
    if (c.height) file[10] = static_cast<std::uint8_t>(c.height >> 8), file[11] = static_cast<std::uint8_t>(c.height & 0xFF);
    file.resize(file.size() - static_cast<std::size_t>(c.cutBytes));
    ASSERT_TRUE(writeFileBytes(space.path("film.trv"), file));
    ProgramResult run = amigaRun({"--pal", space.path("film.trv")});
    EXPECT_EQ(run.status, c.status) << run.output;
    for (const char* line : c.lines)
        if (line) {
            EXPECT_NE(run.output.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << run.output;
        }
}

const EndCase endCases[] = {
    {"height_300", {200, 320, 447, 1, 1}, 300, 0, 1, {"TarvPlay: film.trv: the height is not 1 to 216 but 300", nullptr}},
    // About 14 400 sound interrupts a second: the pictures play at 25 a second, silent.
    {"sound_storm", {1, 2, 124, 1, 5}, 0, 0, 0,
     {"TarvPlay: film.trv: period 124 and 2 samples per frame give no frame rate from 1 to 100 per second: "
      "playing at 25 frames per second without sound",
      "TarvPlay: shown 5 frames, 0 late, 5 sound blocks, 0 gaps, period 443 PAL"}},
    {"cut_last_record", {100, 882, 162, 2, 4}, 0, 1000, 0,
     {"TarvPlay: film.trv: ends inside frame 4: plays the 3 whole frames",
      "TarvPlay: shown 3 frames, 0 late, 3 sound blocks, 0 gaps, period 161 PAL"}},
};

INSTANTIATE_TEST_SUITE_P(Emulated, AmigaEnds, testing::ValuesIn(endCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A film of 1.5 GB (31 000 records, sparse but for one) whose record 30 000
// lies past 2^30 bytes: HOLD goes straight to it, as the records have one size.
TEST_F(AmigaRun, HoldsAFrameOfAFilmPastOneGigabyte)
{
    const Shape shape{200, 442, 324, 1, 1};
    const int frames = 31000, held = 30000;
    Bytes one = patternFile(shape);
    ASSERT_TRUE(writeFileBytes(space.path("one.trv"), one));
    const std::size_t record = one.size() - 14;
    std::string big = space.path("long.trv");
    {
        std::ofstream out(big, std::ios::binary);
        out.write(reinterpret_cast<const char*>(one.data()), 14);
        out.seekp(static_cast<std::streamoff>(14 + record * (held - 1)));
        out.write(reinterpret_cast<const char*>(one.data() + 14), static_cast<std::streamsize>(record));
        ASSERT_TRUE(out.good());
    }
    std::filesystem::resize_file(big, 14 + record * frames);
    ASSERT_GT(std::filesystem::file_size(big), std::uintmax_t{1} << 30);

    ProgramResult run = amigaRun({"--pal", "--frame", std::to_string(held), "--screenshot", space.path("shot.png"), big});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("TarvPlay: playing, frames 31000, record buffers "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TarvPlay: holding frame 30000\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TarvPlay: shown 1 frames, 0 late, 1 sound blocks, 0 gaps"), std::string::npos) << run.output;
    expectShotShows(space.path("one.trv"), 1, shape.height);
}

// Escape ends the first film and nothing more: it reaches neither the Shell,
// which runs the command typed next, nor the second player, which plays the
// film whole.
TEST_F(AmigaRun, EscapeEndsOneFilmAndTheShellRunsTheNextCommand)
{
    ASSERT_TRUE(writeFileBytes(space.path("film.trv"), patternFile({20, 320, 447, 1, 6})));
    ProgramResult run = amigaRun({"--pal", "--frame", "2", "--again", space.path("film.trv")});
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t first = run.output.find("TarvPlay: shown 1 frames, 0 late, 1 sound blocks, 0 gaps, period 443 PAL\n");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TarvPlay: shown 6 frames, 0 late, 6 sound blocks, 0 gaps, period 443 PAL\n", first),
              std::string::npos) << run.output;
}

// The space bar pauses the film and goes on; the pause is no gap, and the
// film plays whole.
TEST_F(AmigaRun, SpaceBarPausesAndGoesOn)
{
    ASSERT_TRUE(writeFileBytes(space.path("film.trv"), patternFile({20, 442, 324, 1, 300})));
    ProgramResult run = amigaRun({"--pal", "--pause", space.path("film.trv")});
    ASSERT_EQ(run.status, 0) << run.output;
    std::size_t paused = run.output.find("TarvPlay: paused at frame ");
    ASSERT_NE(paused, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TarvPlay: going on\n", paused), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TarvPlay: shown 300 frames, 0 late, 300 sound blocks, 0 gaps, period 321 PAL\n"),
              std::string::npos) << run.output;
}

// The frequency of a square wave in one channel of a float WAV of
// interleaved stereo, from the spacing of its crossings between -0.02 and
// +0.02; 0 when it is silent. The recording runs in real time, and a loaded
// host drops or pads stretches of it, so only spacings near the median count:
// a gap is no half-period.
double toneHz(const Bytes& wav, int channel)
{
    std::size_t at = 12;
    while (at + 8 <= wav.size() && std::string(wav.begin() + static_cast<std::ptrdiff_t>(at), wav.begin() + static_cast<std::ptrdiff_t>(at) + 4) != "data")
        at += 8 + (wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | static_cast<std::size_t>(wav[at + 7]) << 24);
    if (at + 8 > wav.size() || wav[22] != 2 || wav[34] != 32) return 0;
    const int rate = wav[24] | wav[25] << 8 | wav[26] << 16;
    std::vector<std::size_t> spacings;
    std::size_t lastCrossing = 0;
    int side = 0;
    for (std::size_t i = at + 8 + 4 * static_cast<std::size_t>(channel), n = 0; i + 4 <= wav.size(); i += 8, ++n) {
        float value;
        std::memcpy(&value, &wav[i], 4);
        int now = value > 0.02f ? 1 : value < -0.02f ? -1 : side;
        if (side && now != side) {
            if (lastCrossing) spacings.push_back(n - lastCrossing);
            lastCrossing = n;
        }
        side = now;
    }
    if (spacings.size() < 16) return 0;
    std::vector<std::size_t> sorted = spacings;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = static_cast<double>(sorted[sorted.size() / 2]);
    double sum = 0;
    std::size_t counted = 0;
    for (std::size_t spacing : spacings)
        if (spacing > median * 0.6 && spacing < median * 1.6) sum += static_cast<double>(spacing), ++counted;
    return rate / (2.0 * sum / static_cast<double>(counted));
}

// 50 frames in stereo at 22030 Hz on PAL, a tone of 1101 Hz on the left and
// 2754 Hz on the right.
Bytes toneFilm()
{
    const Shape shape{100, 882, 162, 2, 50};
    Bytes file = patternFile(shape);
    const std::size_t record = 240 * 100 + 2 * 882;
    for (int frame = 0; frame < shape.frames; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 882; ++i) {
                int period = channel ? 8 : 20;  // samples
                int sample = (frame * 882 + i) % period < period / 2 ? 60 : -60;
                file[14 + record * frame + 240 * 100 + 882 * channel + i] = static_cast<std::uint8_t>(sample);
            }
    return file;
}

constexpr double leftHz = 22030.0 / 20, rightHz = 22030.0 / 8;

// Channel 0 plays the left block and channel 1 the right one, recorded from
// Paula in real time.
TEST_F(AmigaRun, PlaysTheLeftBlockLeftAndTheRightBlockRight)
{
    ASSERT_TRUE(writeFileBytes(space.path("stereo.trv"), toneFilm()));
    ProgramResult run = amigaRun({"--pal", "--record", space.path("sound.wav"), space.path("stereo.trv")});
    ASSERT_EQ(run.status, 0) << run.output;
    Bytes wav = readFileBytes(space.path("sound.wav"));
    EXPECT_NEAR(toneHz(wav, 0), leftHz, 55) << run.output;
    EXPECT_NEAR(toneHz(wav, 1), rightHz, 140) << run.output;
}

// Another program holds channels 0 and 1 (allocated from audio.device at the
// highest precedence): the player says so and takes nothing.
TEST_F(AmigaRun, SaysWhenAnotherProgramHoldsTheSoundChannels)
{
    if (std::string(HOLDAUDIO_AMIGA).empty()) GTEST_SKIP() << "HoldAudio is not built: the m68k-linux-gnu binutils are not installed";
    ASSERT_TRUE(writeFileBytes(space.path("film.trv"), patternFile({20, 320, 447, 1, 3})));
    ProgramResult run = amigaRun({"--pal", "--through", HOLDAUDIO_AMIGA, space.path("film.trv")});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("TarvPlay: the sound channels 0 and 1 are held by another program\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("TarvPlay: shown "), std::string::npos) << run.output;
}

// Started as Workbench starts a tool with a project: the film plays (its
// sound is heard) and the start-up message comes back.
TEST_F(AmigaRun, StartsFromWorkbenchAndAnswersTheStartUpMessage)
{
    if (std::string(WBSTART_AMIGA).empty()) GTEST_SKIP() << "WbStart is not built: the m68k-linux-gnu binutils are not installed";
    ASSERT_TRUE(writeFileBytes(space.path("stereo.trv"), toneFilm()));
    ProgramResult run = amigaRun({"--pal", "--record", space.path("sound.wav"), "--through", WBSTART_AMIGA, space.path("stereo.trv")});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("WbStart: the start-up message came back\n"), std::string::npos) << run.output;
    EXPECT_NEAR(toneHz(readFileBytes(space.path("sound.wav")), 0), leftHz, 55) << run.output;
}

// Relative names run from the film's own folder, after "--": none reaches
// the Amiga, whose drive ignores case, as the player's or its S folder's.
struct NameCase {
    const char* name;
    const char* file;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class AmigaNames : public AmigaRun, public testing::WithParamInterface<NameCase> {};

TEST_P(AmigaNames, PlaysTheFilmWhateverItsName)
{
    ASSERT_TRUE(writeFileBytes(space.path(GetParam().file), patternFile({100, 320, 447, 1, 2})));
    ProgramResult run = amigaRun({"--", GetParam().file}, {"-C", space.folder});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("TarvPlay: shown 2 frames, 0 late, 2 sound blocks"), std::string::npos) << run.output;
}

const NameCase names[] = {{"dash_first", "-x.trv"}, {"the_players_name", "TARVPLAY"}, {"the_startup_folder", "s"}};

INSTANTIATE_TEST_SUITE_P(Emulated, AmigaNames, testing::ValuesIn(names),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A display that takes connections and never answers: a port of X's TCP
// range that listens and is never read; the kernel completes the connections.
class SilentDisplay {
public:
    SilentDisplay()
    {
        for (int number = 150; number < 250 && name_.empty(); ++number) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0) {
                fd_ = fd;
                name_ = "127.0.0.1:" + std::to_string(number);
            } else {
                close(fd);
            }
        }
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;
    ~SilentDisplay()
    {
        if (fd_ >= 0) close(fd_);
    }

    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    std::string name_;
};

// The processes whose command line names text: a run's emulator and watchdog
// name its scratch folder.
std::vector<std::string> processesNaming(const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        Bytes bytes = readFileBytes(entry.path() / "cmdline");
        std::string line(bytes.begin(), bytes.end());
        for (char& c : line)
            if (c == '\0') c = ' ';
        if (line.find(text) != std::string::npos) found.push_back(pid + " " + line);
    }
    return found;
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path());
    return names;
}

// What a run leaves in its temporary folder and among the processes.
std::string leftovers(const std::string& tmp)
{
    std::string text;
    for (const std::string& line : processesNaming(tmp + "/amiga-run.")) text += "process " + line + "\n";
    for (const std::string& name : entriesOf(tmp)) text += "file " + name + "\n";
    return text;
}

TEST_F(AmigaRun, SilentDisplayEndsAtTheTimeLimit)
{
    SilentDisplay display;
    ASSERT_FALSE(display.name().empty()) << "no free port for a display";
    std::string tmp = space.path("tmp");
    ASSERT_TRUE(std::filesystem::create_directory(tmp));
    ASSERT_TRUE(writeFileBytes(space.path("film.trv"), patternFile({100, 320, 447, 1, 2})));
    ProgramResult run = runProgram("/usr/bin/env", {"DISPLAY=" + display.name(), "TMPDIR=" + tmp, AMIGA_RUN_PATH,
                                                    "--player", TARVPLAY_AMIGA, "--timeout", "5", space.path("film.trv")},
                                   "", 60);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("amiga-run: the emulator did not end within 5 s\n"), std::string::npos) << run.output;
    EXPECT_TRUE(waitUntil([&] { return leftovers(tmp).empty(); }, 20)) << leftovers(tmp);
}

TEST_F(AmigaRun, KilledRunLeavesNoEmulatorNorFolder)
{
    XvfbDisplay display;
    ASSERT_TRUE(display.ready());
    std::string tmp = space.path("tmp"), film = space.path("film.trv");
    ASSERT_TRUE(std::filesystem::create_directory(tmp));
    ASSERT_TRUE(writeFileBytes(film, patternFile({100, 320, 447, 1, 2})));
    ChildFiles files;
    files.output = space.path("run.txt");
    // Recording runs the emulator in real time, so it is still booting when the script is killed.
    ChildProcess run = startProgram("/usr/bin/env", {"TMPDIR=" + tmp, AMIGA_RUN_PATH, "--player", TARVPLAY_AMIGA,
                                                     "--record", space.path("sound.wav"), film}, files);
    ASSERT_TRUE(waitUntil([&] { return !processesNaming("fs-uae " + tmp).empty(); }));

    // The film reaches the emulator as a link, never copied.
    std::vector<std::string> runs = entriesOf(tmp);
    ASSERT_EQ(runs.size(), 1u);
    std::filesystem::path linked = runs[0] + "/film/film.trv";
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
    EXPECT_EQ(std::filesystem::read_symlink(linked), std::filesystem::canonical(film));

    run.signal(SIGKILL);
    EXPECT_EQ(run.waitForExit(), 128 + SIGKILL);
    EXPECT_TRUE(waitUntil([&] { return leftovers(tmp).empty(); }, 20)) << leftovers(tmp);
}

class AmigaInstall : public testing::Test {
protected:
    ScratchFolder space;
};

TEST_F(AmigaInstall, PlayerEmulatorRunAndManualPageInPlace)
{
    std::string prefix = space.path("prefix");
    ProgramResult installed = runProgram(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix}, "");
    ASSERT_EQ(installed.status, 0) << installed.output;
    std::string page = prefix + "/share/man/man1/tarvplay-amiga.1";
    ASSERT_TRUE(fileExists(page));
    ProgramResult lint = runProgram("/usr/bin/env", {"groff", "-man", "-ww", "-z", "-Tutf8", page}, "");
    EXPECT_EQ(lint.status, 0);
    EXPECT_EQ(lint.output, "") << "groff warns about the page";
    if (std::string(TARVPLAY_AMIGA).empty()) GTEST_SKIP() << "TarvPlay is not built: the m68k-linux-gnu binutils are not installed";
    EXPECT_EQ(firstDifference(readFileBytes(TARVPLAY_AMIGA), readFileBytes(prefix + "/share/tarvconv/amiga/TarvPlay")), "");

    // The emulator run, installed, finds the installed player: it goes on to look for a display.
    ASSERT_TRUE(writeFileBytes(space.path("film.trv"), patternFile({100, 320, 447, 1, 1})));
    ProgramResult run = runProgram("/usr/bin/env", {"-u", "DISPLAY", prefix + "/bin/tarvplay-amiga-run", space.path("film.trv")}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "tarvplay-amiga-run: no X display: run it under xvfb-run\n");
}

// The archive an Amiga user copies over, installed beside the player: lhasa
// tests it whole and unpacks the player as built, its icon and its readme.
TEST_F(AmigaInstall, ArchiveHoldsThePlayerItsIconAndItsReadme)
{
    if (std::string(TARVPLAY_ARCHIVE).empty()) GTEST_SKIP() << "TarvPlay.lha is not written: the m68k-linux-gnu binutils or jlha are not installed";
    std::string lhasa = findProgram("lhasa");
    if (lhasa.empty()) GTEST_SKIP() << "lhasa is not installed";
    std::string prefix = space.path("prefix");
    ProgramResult installed = runProgram(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix}, "");
    ASSERT_EQ(installed.status, 0) << installed.output;
    std::string archive = prefix + "/share/tarvconv/amiga/TarvPlay.lha";
    ASSERT_TRUE(fileExists(archive));

    ProgramResult tested = runProgram(lhasa, {"t", archive}, "");
    EXPECT_EQ(tested.status, 0) << tested.output;
    ProgramResult listed = runProgram(lhasa, {"lq", archive}, "");
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::vector<std::string> names;
    for (std::size_t at = 0, end; (end = listed.output.find('\n', at)) != std::string::npos; at = end + 1)
        names.push_back(listed.output.substr(listed.output.rfind(' ', end) + 1, end - listed.output.rfind(' ', end) - 1));
    EXPECT_EQ(names, (std::vector<std::string>{"TarvPlay", "TarvPlay.info", "TarvPlay.readme"})) << listed.output;

    std::string unpacked = space.path("unpacked");
    ASSERT_TRUE(std::filesystem::create_directory(unpacked));
    ProgramResult extracted = runProgram(lhasa, {"-xqw=" + unpacked, archive}, "");
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    EXPECT_EQ(firstDifference(readFileBytes(TARVPLAY_AMIGA), readFileBytes(unpacked + "/TarvPlay")), "");
    Bytes icon = readFileBytes(unpacked + "/TarvPlay.info");
    ASSERT_GE(icon.size(), 2u);
    EXPECT_EQ(be16(icon, 0) & 0xFFFF, 0xE310);  // a Workbench icon
    Bytes readme = readFileBytes(unpacked + "/TarvPlay.readme");
    std::string text(readme.begin(), readme.end());
    EXPECT_EQ(text.rfind("Short:", 0), 0u) << text;
    for (const char* line : {"\nType:         gfx/show\n", "\nArchitecture: m68k-amigaos"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

}  // namespace
