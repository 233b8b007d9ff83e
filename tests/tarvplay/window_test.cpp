// tarvplay in a real window under Xvfb: the picture on the screen is the
// decoded frame, the left arrow steps back while paused, "q" ends it.

#include "support/screenshot.h"
#include "support/x_display.h"
#include "tarvplay_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace testsupport;

namespace {

// A window of width x height that shows the decoded picture in all of it.
void expectWindowShows(const std::string& path, const Components& decoded, int width, int height)
{
    Screenshot shot = readPpm(path);
    ASSERT_EQ(shot.width, width) << path;
    ASSERT_EQ(shot.height, height) << path;
    EXPECT_EQ(firstMisshownPixel(shot.rgb, width, height, decoded, 1.0 / 256), "") << path;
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
PlayedMovie playInAWindow(const char* audioDriver, const std::string& option = "")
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
                             audioDriver, sound, option},
                            "", 60);
    EXPECT_EQ(played.run.status, 0) << played.run.output;
    EXPECT_NE(played.run.output.find("status 0\n"), std::string::npos) << played.run.output;
    EXPECT_EQ(played.run.output.find("no title"), std::string::npos) << played.run.output;
    return played;
}

TEST(TarvplayWindow, ShowsTheDecodedFrameAtPalShapeStepsBackAndQuitsOnQ)
{
    std::string missing = missingWindowTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    PlayedMovie played = playInAWindow("dummy");
    // PAL's shape by default: 320 x 50 pixels three times as high and 16 / 15 as wide.
    expectWindowShows(played.converted.space.path("last.ppm"), played.decoded.pictures[1], 1024, 150);
    expectWindowShows(played.converted.space.path("first.ppm"), played.decoded.pictures[0], 1024, 150);
}

TEST(TarvplayWindow, ShowsEveryLineTwiceWithDouble)
{
    std::string missing = missingWindowTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    PlayedMovie played = playInAWindow("dummy", "--double");
    // 50 lines twice at PAL's shape, three times: 1024 x 300.
    expectWindowShows(played.converted.space.path("last.ppm"), played.decoded.pictures[1], 1024, 300);
    expectWindowShows(played.converted.space.path("first.ppm"), played.decoded.pictures[0], 1024, 300);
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

// " - M:SS / 1:19 - frame N of 2000" and the state, the end of the title
// while frame `index` of the seek test's file is shown.
std::string seekTitle(std::int64_t index, double framesPerSecond, const char* state)
{
    auto seconds = static_cast<int>(static_cast<double>(index) / framesPerSecond);
    char text[80];
    std::snprintf(text, sizeof text, " - %d:%02d / 1:19 - frame %lld of 2000%s$", seconds / 60, seconds % 60,
                  static_cast<long long>(index + 1), state);
    return text;
}

// Seeking with the keys on a file of 2000 frames at about 25 a second
// (1:19), each step awaited in the title: while paused, Home, Up, End, Down
// and Right go where they say; playing on from 0:20, Left four times goes
// back to where playing alone never goes; End while playing ends; f makes
// the window fullscreen and back.
TEST(TarvplayWindow, SeeksWithTheArrowsHomeAndEndAndGoesFullscreen)
{
    std::string missing = missingWindowTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    ConvertedMovie converted = convertTestMovie(TestMovie{2, 2000, false, 8000, 1}, false);
    DecodedFile decoded = decodeTarvexBytes(readFileBytes(converted.tarvex));
    ASSERT_EQ(decoded.pictures.size(), 2000u);
    double fps = playbackRate(decoded.header).framesPerSecond;
    std::int64_t minute = std::llround(60 * fps);
    const std::pair<const char*, std::string> steps[] = {
        {"space", " of 2000 (paused)$"},
        {"Home", seekTitle(0, fps, " (paused)")},
        {"Up", seekTitle(minute, fps, " (paused)")},
        {"End", seekTitle(1999, fps, " (paused)")},
        {"Down", seekTitle(1999 - minute, fps, " (paused)")},
        {"Right", seekTitle(2000 - minute, fps, " (paused)")},
        {"space", " - 0:[12][0-9] / 1:19 - frame [0-9]* of 2000$"},
        {"Left Left Left Left", " - 0:0[0-4] / 1:19 - frame [0-9]* of 2000$"},
        {"End", seekTitle(1999, fps, " (end)")},
        // Two lines at PAL's shape, three times; fullscreen covers the test's screen.
        {"f", "=1280x1024"},
        {"f", "=1024x6"},
    };
    std::vector<std::string> arguments{SEEK_WINDOW_SCRIPT, TARVPLAY_PATH, converted.tarvex, converted.space.folder};
    for (const auto& [keys, title] : steps) arguments.insert(arguments.end(), {keys, title});
    XvfbDisplay display;
    ASSERT_TRUE(display.ready());
    ProgramResult run = runProgram("/bin/sh", arguments, "", 240);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "status 0\n");
}

}  // namespace
