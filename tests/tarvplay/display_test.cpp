// tarvplay on displays that fail it or signals that end it: a display that
// refuses opens no window of any kind; SIGINT and SIGTERM end the playing.

#include "support/child_process.h"
#include "support/program_run.h"
#include "support/x_display.h"
#include "tarvplay_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace testsupport;

namespace {

const TestMovie movie{50, 2, false, 8000, 1};

TEST(TarvplayDisplay, ADisplayThatRefusesOpensNoWindow)
{
    ConvertedMovie converted = convertTestMovie(movie, true);
    for (const char* mode : {"refuses", "closes"}) {
        FakeXServer server(FAKE_X_SERVER_PATH, mode, "socket");
        ASSERT_NE(server.name(), "") << mode;
        setenv("DISPLAY", server.name().c_str(), 1);
        ProgramResult run = runProgram(TARVPLAY_PATH, {converted.tarvex}, "", 20);
        unsetenv("DISPLAY");
        EXPECT_EQ(run.status, 1) << mode << ": " << run.output;
        // Before it, the X library prints the reason the server gave.
        std::string line = converted.tarvex + ": cannot open a window\n";
        EXPECT_TRUE(run.output.ends_with(line)) << mode << ": " << run.output;
    }
}

// tarvplay playing on the display, its sound open: the window has its
// first title, which is set after the sound opens.
ChildProcess startPlaying(const ConvertedMovie& converted)
{
    ChildProcess player = startProgram(TARVPLAY_PATH, {converted.tarvex}, ChildFiles{});
    ProgramResult search = runProgram(
        findProgram("xdotool"),
        {"search", "--sync", "--all", "--pid", std::to_string(player.pid()), "--name", "frame . of 2"}, "", 20);
    EXPECT_EQ(search.status, 0) << search.output;
    return player;
}

class PlayingWindow : public testing::Test {
protected:
    void SetUp() override
    {
        std::string missing = missingWindowTools();
        if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
        ASSERT_TRUE(display.ready());
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    ConvertedMovie converted = convertTestMovie(movie, true);
    XvfbDisplay display;
};

TEST_F(PlayingWindow, StopSignalsEndThePlaying)
{
    for (int signal : {SIGINT, SIGTERM}) {
        ChildProcess player = startPlaying(converted);
        player.signal(signal);
        EXPECT_EQ(player.waitForExit(20), 128 + signal);
    }
}

// As the window's close button does.
TEST_F(PlayingWindow, AServerThatGoesEndsThePlaying)
{
    ChildProcess player = startPlaying(converted);
    display.signalServer(SIGKILL);
    EXPECT_EQ(player.waitForExit(20), 0);
}

}  // namespace
