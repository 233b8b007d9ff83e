// The preview window for real: tarvconv under Xvfb, its window captured
// and typed into by window_session.sh, its output compared byte for byte
// with a run that has no display.

#include "preview/preview_window.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"
#include "support/screenshot.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr int height = 200;
constexpr int firstFrames = 3;  // given before the window is captured and the keys are typed
constexpr int totalFrames = 12;  // leaves a poll for every key typed, Shift included

// Column 0 inputs that are no base colour, and the base colour that a HAM6
// display shows for each; even 5-bit values, so dithering leaves them be.
struct ColumnZero {
    Rgb4 input;
    Rgb4 base;
};
constexpr ColumnZero columnZero[] = {
    {{7, 7, 7}, {5, 5, 5}},    {{8, 8, 8}, {10, 10, 10}}, {{15, 0, 0}, {10, 0, 0}}, {{3, 9, 12}, {0, 10, 10}},
    {{14, 2, 9}, {10, 0, 10}}, {{1, 13, 6}, {0, 10, 0}},  {{6, 7, 13}, {5, 5, 15}},
};
constexpr int columnZeroCount = sizeof columnZero / sizeof columnZero[0];

bool inWhiteArea(int x, int y) { return x >= 100 && x < 180 && y >= 40 && y < 120; }

std::uint16_t picturePixel(int x, int y)
{
    if (x == 0) {
        Rgb4 c = columnZero[y % columnZeroCount].input;
        return rgb555(2 * c.red, 2 * c.green, 2 * c.blue);
    }
    if (inWhiteArea(x, y)) return rgb555(31, 31, 31);
    return rgb555(x * 31 / 319, y * 31 / (height - 1), (x + 2 * y) % 32);
}

Picture picture()
{
    Picture pixels(320 * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 320; ++x) pixels[static_cast<std::size_t>(320 * y + x)] = picturePixel(x, y);
    return pixels;
}

// What the window must show: the coded colours of the picture (dithered,
// as the answers ask), black below it.
std::vector<std::uint32_t> expectedWindow()
{
    std::vector<std::uint32_t> shown(previewWidth * previewHeight, 0);
    Components colours = shownColours(picture(), height, true);
    for (std::size_t i = 0; i < colours.size(); ++i) shown[i] = previewColour(colours[i]);
    return shown;
}

std::string readText(const std::string& path)
{
    Bytes bytes = readFileBytes(path);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class PreviewWindowRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = missingWindowTools();
        if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
        ASSERT_FALSE(dir.empty());
        writeInputs();
        expected = convertWithoutDisplay();
        ASSERT_EQ((expected.size() - fileHeaderBytes) % totalFrames, 0u);
        recordBytes = (expected.size() - fileHeaderBytes) / totalFrames;
    }

    void writeInputs()
    {
        RiffBuilder riff;
        MovieHeader header;
        header.frames = totalFrames;
        header.height = height;
        beginMovie(riff, header);
        for (int i = 0; i < totalFrames; ++i) addChunk(riff, "00dc", frameData(picture(), height, false));
        Bytes movie = finishRiff(riff);
        std::size_t chunkBytes = 8 + rowInputBytes * height;
        std::size_t headBytes = movie.size() - totalFrames * chunkBytes;
        ASSERT_TRUE(writeFileBytes(dir + "/movie-file.avi", movie));
        ASSERT_TRUE(writeFileBytes(dir + "/head.bin", Bytes(movie.begin(), movie.begin() + headBytes)));
        ASSERT_TRUE(writeFileBytes(dir + "/frame.bin", Bytes(movie.end() - chunkBytes, movie.end())));
        ASSERT_TRUE(writeFileBytes(dir + "/sound.wav", wavFile(11025, 1, Bytes(11025, 100))));
        std::string answers = "y\n" + dir + "/sound.wav\n" + dir + "/window.trv\ny\n";
        ASSERT_TRUE(writeFileBytes(dir + "/answers.txt", Bytes(answers.begin(), answers.end())));
    }

    Bytes convertWithoutDisplay()
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        std::string answers = "y\n" + dir + "/sound.wav\n" + dir + "/plain.trv\ny\n";
        ProgramResult run = runProgram(TARVCONV_PATH, {dir + "/movie-file.avi"}, answers);
        EXPECT_EQ(run.status, 0) << run.output;
        return readFileBytes(dir + "/plain.trv");
    }

    // The session of window_session.sh on an X server of its own; fails the
    // test when the window never showed a frame.
    void runSession(const std::vector<std::string>& keys)
    {
        std::vector<std::string> arguments{WINDOW_SESSION_PATH, TARVCONV_PATH, CLOSE_REQUEST_PATH, dir,
                                           std::to_string(firstFrames), std::to_string(totalFrames),
                                           std::to_string(recordBytes)};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        XvfbDisplay display;
        ASSERT_TRUE(display.ready());
        ProgramResult session = runProgram("/bin/bash", arguments, "", 60);
        ASSERT_TRUE(fileExists(dir + "/shown.ppm")) << session.output << "in " << dir;
        EXPECT_EQ(readText(dir + "/status.txt"), "0") << session.output << readText(dir + "/printed.txt");
    }

    ScratchFolder scratch;
    std::string dir = scratch.folder;
    Bytes expected;
    std::size_t recordBytes = 0;
};

TEST_F(PreviewWindowRun, ShowsTheCodedColoursAndBlackBelowThePicture)
{
    runSession({});
    Screenshot shot = readPpm(dir + "/shown.ppm");
    int scale = shot.width / previewWidth;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(shot.width, previewWidth * scale);
    ASSERT_EQ(shot.height, previewHeight * scale);
    EXPECT_EQ(readText(dir + "/title.txt").rfind("tarvconv - frame ", 0), 0u);
    EXPECT_NE(readText(dir + "/title.txt").find(" of 12"), std::string::npos);

    auto shown = [&](int x, int y) { return shot.pixel(x * scale + scale / 2, y * scale + scale / 2); };
    EXPECT_EQ(shown(140, 80), 0xF0F0F0u) << "white shows as 240, 240, 240";
    for (int y = 0; y < height; ++y) {
        Rgb4 base = columnZero[y % columnZeroCount].base;
        ASSERT_EQ(shown(0, y), static_cast<std::uint32_t>(16 * base.red << 16 | 16 * base.green << 8 | 16 * base.blue))
            << "column 0 of row " << y;
    }
    // Every screen pixel, the scaling included: whole blocks, no smoothing.
    std::vector<std::uint32_t> window = expectedWindow();
    int wrong = 0;
    for (int sy = 0; sy < shot.height; ++sy)
        for (int sx = 0; sx < shot.width; ++sx) {
            std::uint32_t want = window[previewWidth * (sy / scale) + sx / scale];
            if (shot.pixel(sx, sy) != want && wrong++ == 0)
                ADD_FAILURE() << "screen pixel " << sx << ", " << sy << ": " << std::hex << shot.pixel(sx, sy)
                              << " instead of " << want;
        }
    EXPECT_EQ(wrong, 0) << "screen pixels that differ";
    for (int y = height; y < previewHeight; ++y)
        for (int x = 0; x < previewWidth; ++x) ASSERT_EQ(shown(x, y), 0u) << "row " << y << " below the picture";
}

struct KeyCase {
    std::vector<std::string> keys;
    int records;
};

TEST_F(PreviewWindowRun, OnlyLowerCaseQEndsTheConversionBetweenRecords)
{
    const KeyCase table[] = {
        {{"q"}, firstFrames},
        {{"close", "Q", "x", "Escape", "space"}, totalFrames},
    };
    for (const KeyCase& c : table) {
        SCOPED_TRACE(c.keys.front());
        runSession(c.keys);
        Bytes written = readFileBytes(dir + "/window.trv");
        ASSERT_EQ(written.size(), fileHeaderBytes + c.records * recordBytes);
        EXPECT_EQ(firstDifference(Bytes(expected.begin(), expected.begin() + written.size()), written), "");
    }
}

}  // namespace
