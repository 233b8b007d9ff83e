// The frame screen in a real window under Xvfb: after the first record the
// window shows every byte of it, each in its palette colour, the rest of the
// screen black; "q" typed into the window ends the conversion, "Q" does not.

#include "expected_output.h"
#include "rev101/frame_screen.h"
#include "support/screenshot.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace testsupport;

namespace {

// A byte's colour on screen: bits 0-2 red in steps of 9, bits 3-5 green in
// steps of 9, bits 6-7 blue in steps of 21, each 6-bit value widened to 8 bits.
std::uint32_t paletteColour(std::uint8_t byte)
{
    auto widened = [](int sixBits) { return static_cast<std::uint32_t>(std::lround(sixBits * 255.0 / 63)); };
    return widened(9 * (byte & 7)) << 16 | widened(9 * (byte >> 3 & 7)) << 8 | widened(21 * (byte >> 6));
}

TEST(FrameScreenWindow, ShowsTheRecordInThePaletteColours)
{
    std::string missing = missingWindowTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    ScratchFolder scratch;
    const std::string& folder = scratch.folder;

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
    {
        XvfbDisplay display;
        ASSERT_TRUE(display.ready());
        ProgramResult session = runProgram("/bin/sh", {FRAME_SCREEN_SCRIPT, TARVCONV101_PATH, longMovie, answers, folder,
                                                       std::to_string(length - 1)},
                                           "", 60);
        ASSERT_EQ(session.status, 0) << session.output;
    }
    std::string afterCapitalQ, status;
    std::ifstream(folder + "/after-Q") >> afterCapitalQ;
    std::ifstream(folder + "/status") >> status;
    EXPECT_EQ(afterCapitalQ, "running") << "Q is not the quit key";
    EXPECT_EQ(status, "0") << "the run did not end by the q key";
    EXPECT_EQ(firstDifference(file, readFileBytes(folder + "/window.trv")), "");

    Screenshot shot = readPpm(folder + "/window.ppm");
    int scale = shot.width / screenWidth;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(shot.width, screenWidth * scale);
    ASSERT_EQ(shot.height, screenLines * scale);
    int wrong = 0;
    for (std::int32_t o = 0; o < screenBytes; ++o) {
        std::uint8_t byte = o < length ? file[static_cast<std::size_t>(14 + o)] : 0;
        std::uint32_t expected = paletteColour(byte);
        std::uint32_t shown = shot.pixel(o % screenWidth * scale + scale / 2, o / screenWidth * scale + scale / 2);
        if (shown != expected && wrong++ < 5)
            ADD_FAILURE() << "offset " << o << " (byte " << int(byte) << "): expected 0x" << std::hex << expected
                          << ", shown 0x" << shown << std::dec;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
