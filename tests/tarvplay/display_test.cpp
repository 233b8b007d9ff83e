// tarvplay on displays that fail it or signals that end it: a display that
// refuses opens no window of any kind; SIGINT and SIGTERM end the playing.

#include "support/child_process.h"
#include "support/program_run.h"
#include "support/x_display.h"
#include "tarvplay_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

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

TEST(TarvplayDisplay, StopSignalsEndThePlaying)
{
    std::string missing = missingWindowTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    ConvertedMovie converted = convertTestMovie(movie, true);
    XvfbDisplay display;
    ASSERT_TRUE(display.ready());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (int signal : {SIGINT, SIGTERM}) {
        ChildProcess player = startProgram(TARVPLAY_PATH, {converted.tarvex}, ChildFiles{});
        // The sound opens after the window, before the first frame's title.
        ProgramResult search = runProgram(
            findProgram("xdotool"),
            {"search", "--sync", "--all", "--pid", std::to_string(player.pid()), "--name", "frame . of 2"}, "", 20);
        ASSERT_EQ(search.status, 0) << search.output;
        player.signal(signal);
        EXPECT_EQ(player.waitForExit(20), 128 + signal);
    }
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
