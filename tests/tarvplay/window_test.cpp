// tarvplay in a real window under Xvfb: the picture on the screen is the
// decoded frame, the left arrow steps back while paused, "q" ends it.

#include "support/screenshot.h"
#include "support/x_display.h"
#include "tarvplay_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

// Every screen pixel is the decoded colour of the picture pixel under it, at 17 x v.
void expectWindowShows(const std::string& path, const Components& decoded, int height)
{
    Screenshot shot = readPpm(path);
    ASSERT_GT(shot.width, 0) << path;
    int scale = shot.width / rowPixels;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(shot.width, scale * rowPixels);
    ASSERT_EQ(shot.height, scale * height);
    ASSERT_EQ(shot.rgb.size(), static_cast<std::size_t>(3 * shot.width * shot.height));
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            Rgb4 colour = decoded[static_cast<std::size_t>(rowPixels * (y / scale) + x / scale)];
            const std::uint8_t* pixel = shot.rgb.data() + 3 * (shot.width * y + x);
            ASSERT_TRUE(pixel[0] == 17 * colour.red && pixel[1] == 17 * colour.green && pixel[2] == 17 * colour.blue)
                << path << " at " << x << ", " << y << ": expected " << describeColour(colour) << " x 17, got "
                << int{pixel[0]} << " " << int{pixel[1]} << " " << int{pixel[2]};
        }
    }
}

struct PlayedMovie {
    ConvertedMovie converted;
    DecodedFile decoded;
    ProgramResult run;
};

// The sound of every frame in turn, as the device must play it.
Bytes soundOfAllFrames(const DecodedFile& decoded)
{
    Bytes sound;
    for (const Bytes& frame : decoded.sounds) sound.insert(sound.end(), frame.begin(), frame.end());
    return sound;
}

// Plays a two-frame movie to its end on an X server of its own, steps back,
// quits with "q"; with SDL's disk driver only once the sound has played.
PlayedMovie playInAWindow(const char* audioDriver)
{
    const TestMovie movie{50, 2, false, 8000, 1};
    PlayedMovie played{convertTestMovie(movie, true), {}, {}};
    played.decoded = decodeTarvexBytes(readFileBytes(played.converted.tarvex));
    std::string sound;
    if (std::string(audioDriver) == "disk") {
        sound = played.converted.space.path("expected-sound.raw");
        EXPECT_TRUE(writeFileBytes(sound, soundOfAllFrames(played.decoded)));
    }
    XvfbDisplay display;
    EXPECT_TRUE(display.ready());
    played.run = runProgram("/bin/sh",
                            {PLAY_WINDOW_SCRIPT, TARVPLAY_PATH, played.converted.tarvex, played.converted.space.folder,
                             audioDriver, sound},
                            "", 60);
    EXPECT_EQ(played.run.status, 0) << played.run.output;
    EXPECT_NE(played.run.output.find("status 0\n"), std::string::npos) << played.run.output;
    EXPECT_EQ(played.run.output.find("no title"), std::string::npos) << played.run.output;
    return played;
}

TEST(TarvplayWindow, ShowsTheDecodedFrameStepsBackAndQuitsOnQ)
{
    std::string missing = missingWindowTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    PlayedMovie played = playInAWindow("dummy");
    expectWindowShows(played.converted.space.path("last.ppm"), played.decoded.pictures[1], 50);
    expectWindowShows(played.converted.space.path("first.ppm"), played.decoded.pictures[0], 50);
}

// SDL's disk driver writes what the device plays, silence included.
TEST(TarvplayWindow, PlaysTheSoundOfEveryFrameInTurn)
{
    std::string missing = missingWindowTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    PlayedMovie played = playInAWindow("disk");
    Bytes expected = soundOfAllFrames(played.decoded);
    ASSERT_EQ(expected.size(), 2u * 320);
    Bytes heard = readFileBytes(played.converted.space.path("sound.raw"));
    EXPECT_NE(std::search(heard.begin(), heard.end(), expected.begin(), expected.end()), heard.end())
        << heard.size() << " bytes played";
    EXPECT_EQ(played.run.output.find("never played"), std::string::npos) << played.run.output;
}

}  // namespace
