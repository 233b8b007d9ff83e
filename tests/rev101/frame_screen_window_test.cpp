// The frame screen in a real window under Xvfb: after the first record the
// window shows every byte of it, each in its palette colour, the rest of the
// screen black; "q" typed into the window ends the conversion, "Q" does not.

#include "expected_output.h"
#include "rev101/frame_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

std::string shellWord(const std::string& text) { return "'" + text + "'"; }

// A byte's colour on screen: bits 0-2 red in steps of 9, bits 3-5 green in
// steps of 9, bits 6-7 blue in steps of 21, each 6-bit value widened to 8 bits.
std::uint32_t paletteColour(std::uint8_t byte)
{
    auto widened = [](int sixBits) { return static_cast<std::uint32_t>(std::lround(sixBits * 255.0 / 63)); };
    return widened(9 * (byte & 7)) << 16 | widened(9 * (byte >> 3 & 7)) << 8 | widened(21 * (byte >> 6));
}

TEST(FrameScreenWindow, ShowsTheRecordInThePaletteColours)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is missing";
    std::string folder = makeScratchFolder();

    // 216 lines and 4096 stereo samples: a record of 60 032 bytes, most of the screen.
    MovieHeader header;
    header.height = 216;
    header.microsecondsPerFrame = 200000;
    Picture picture = evenPicture(216, 21);
    Bytes samples(2 * 4096);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 5 + 1);
    std::string wav = folder + "/sound.wav";
    ASSERT_TRUE(writeFileBytes(wav, wavFile(20480, 2, samples)));

    // Without a display: the one record, as the file must hold it.
    std::string shortMovie = folder + "/short.avi";
    ASSERT_TRUE(writeFileBytes(shortMovie, simpleMovie(header, {picture})));
    unsetenv("DISPLAY");
    ProgramResult plain = runProgram(TARVCONV101_PATH, {shortMovie}, "y\n" + wav + "\n" + folder + "/plain.trv\n");
    ASSERT_EQ(plain.status, 0) << plain.output;
    Bytes file = readFileBytes(folder + "/plain.trv");
    std::int32_t length = 216 * 240 + 2 * 4096;
    ASSERT_EQ(file.size(), static_cast<std::size_t>(14 + length));

    // With the window: the same record, then 64 GiB of zero bytes (holes of a
    // sparse file) walked as empty chunks until "q" ends the run.
    header.frames = 1000;
    std::string longMovie = folder + "/long.avi";
    ASSERT_TRUE(writeFileBytes(longMovie, simpleMovie(header, {picture})));
    ASSERT_EQ(truncate(longMovie.c_str(), std::int64_t{1} << 36), 0);
    std::string answers = folder + "/answers.txt";
    std::ofstream(answers) << "y\n" << wav << "\n" << folder << "/window.trv\n";
    std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' sh " + shellWord(FRAME_SCREEN_SCRIPT) + " " +
                          shellWord(TARVCONV101_PATH) + " " + shellWord(longMovie) + " " + shellWord(answers) + " " +
                          shellWord(folder) + " " + std::to_string(length - 1);
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string afterCapitalQ, status;
    std::ifstream(folder + "/after-Q") >> afterCapitalQ;
    std::ifstream(folder + "/status") >> status;
    EXPECT_EQ(afterCapitalQ, "running") << "Q is not the quit key";
    EXPECT_EQ(status, "0") << "the run did not end by the q key";
    EXPECT_EQ(firstDifference(file, readFileBytes(folder + "/window.trv")), "");
    std::remove(longMovie.c_str());

    int width = 0, height = 0;
    std::ifstream(folder + "/window.size") >> width >> height;
    int scale = width / screenWidth;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(width, screenWidth * scale);
    ASSERT_EQ(height, screenLines * scale);
    Bytes shot = readFileBytes(folder + "/window.rgb");
    ASSERT_EQ(shot.size(), static_cast<std::size_t>(width * height * 3));
    int wrong = 0;
    for (std::int32_t o = 0; o < screenBytes; ++o) {
        std::uint8_t byte = o < length ? file[static_cast<std::size_t>(14 + o)] : 0;
        std::uint32_t expected = paletteColour(byte);
        std::size_t at = 3 * (static_cast<std::size_t>(width) * (o / screenWidth * scale + scale / 2) +
                              static_cast<std::size_t>(o % screenWidth * scale + scale / 2));
        std::uint32_t shown = std::uint32_t{shot[at]} << 16 | std::uint32_t{shot[at + 1]} << 8 | shot[at + 2];
        if (shown != expected && wrong++ < 5)
            ADD_FAILURE() << "offset " << o << " (byte " << int(byte) << "): expected 0x" << std::hex << expected
                          << ", shown 0x" << shown << std::dec;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
