// The preview window for real: tarvconv under Xvfb, its window captured
// and typed into by window_session.sh, its output compared byte for byte
// with a run that has no display.

#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"
#include "output/tarvex_writer.h"
#include "preview/preview_window.h"
#include "support/ham_row.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int height = 200;
constexpr int firstFrames = 3;  // given before the window is captured and the keys are typed
constexpr int totalFrames = 12;  // leaves a poll for every key typed, Shift included

std::uint16_t rgb555(int red, int green, int blue) { return static_cast<std::uint16_t>(red << 10 | green << 5 | blue); }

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

std::vector<std::uint16_t> picture()
{
    std::vector<std::uint16_t> pixels(320 * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 320; ++x) pixels[static_cast<std::size_t>(320 * y + x)] = picturePixel(x, y);
    return pixels;
}

// What the window must show: the coded colours of the picture (dithered,
// as the answers ask), black below it.
std::vector<std::uint32_t> expectedWindow()
{
    std::vector<std::uint32_t> shown(previewWidth * previewHeight, 0);
    std::vector<std::uint16_t> pixels = picture();
    for (int y = 0; y < height; ++y) {
        std::uint8_t row[rowInputBytes];
        for (int x = 0; x < 320; ++x) {
            row[2 * x] = static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(320 * y + x)]);
            row[2 * x + 1] = static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(320 * y + x)] >> 8);
        }
        ComponentRow components;
        CodeRow codes;
        reduceRow(row, static_cast<std::int16_t>(y), true, components);
        encodeHamRow(components, codes, [&](int x, Rgb4 c) { shown[previewWidth * y + x] = previewColour(c); });
    }
    return shown;
}

struct Screenshot {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// The next number of a PPM header, past blanks and "#" comments (xwd puts
// the window's name in one).
int ppmNumber(std::istringstream& text)
{
    while (text >> std::ws && text.peek() == '#') text.ignore(1 << 20, '\n');
    int value = 0;
    text >> value;
    return value;
}

// A binary PPM as ImageMagick writes it: "P6", width, height, 255, pixels.
Screenshot readPpm(const std::string& path)
{
    Bytes file = readFileBytes(path);
    std::istringstream text(std::string(file.begin(), file.end()));
    std::string magic;
    text >> magic;
    Screenshot shot;
    shot.width = ppmNumber(text);
    shot.height = ppmNumber(text);
    int maximum = ppmNumber(text);
    auto start = static_cast<std::size_t>(text.tellg()) + 1;
    if (magic != "P6" || maximum != 255 || file.size() != start + 3u * shot.width * shot.height) return Screenshot{};
    shot.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
    return shot;
}

std::uint32_t screenPixel(const Screenshot& shot, int x, int y)
{
    std::size_t at = 3 * (static_cast<std::size_t>(shot.width) * y + x);
    return static_cast<std::uint32_t>(shot.rgb[at] << 16 | shot.rgb[at + 1] << 8 | shot.rgb[at + 2]);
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
        if (!fileExists(XVFB_RUN_PATH)) GTEST_SKIP() << "xvfb-run is not installed";
        dir = makeScratchFolder();
        ASSERT_FALSE(dir.empty());
        writeInputs();
        expected = convertWithoutDisplay();
        ASSERT_EQ((expected.size() - fileHeaderBytes) % totalFrames, 0u);
        recordBytes = (expected.size() - fileHeaderBytes) / totalFrames;
    }

    // A failed run's folder stays for a look at what the window showed.
    void TearDown() override
    {
        if (!dir.empty() && !HasFailure()) std::filesystem::remove_all(dir);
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

    // The session of window_session.sh; fails the test when the window never showed a frame.
    void runSession(const std::vector<std::string>& keys)
    {
        std::vector<std::string> arguments{"-a", "-s", "-screen 0 1280x1024x24", "/bin/bash", WINDOW_SESSION_PATH,
                                           TARVCONV_PATH, CLOSE_REQUEST_PATH, dir, std::to_string(firstFrames),
                                           std::to_string(totalFrames)};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        ProgramResult session = runProgram(XVFB_RUN_PATH, arguments, "");
        ASSERT_TRUE(fileExists(dir + "/shown.ppm")) << session.output << "in " << dir;
        EXPECT_EQ(readText(dir + "/status.txt"), "0") << session.output << readText(dir + "/printed.txt");
    }

    std::string dir;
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

    auto shown = [&](int x, int y) { return screenPixel(shot, x * scale + scale / 2, y * scale + scale / 2); };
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
            if (screenPixel(shot, sx, sy) != want && wrong++ == 0)
                ADD_FAILURE() << "screen pixel " << sx << ", " << sy << ": " << std::hex << screenPixel(shot, sx, sy)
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
