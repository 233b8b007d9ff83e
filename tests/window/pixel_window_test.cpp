// The pixel window for real, in the test's own process on an X server of
// its own, through each way it can be made: the X library's own window with
// shared memory, the same on a server without MIT-SHM (as a remote display
// is), and SDL's, as a user who names SDL_VIDEODRIVER=x11 gets it and as a
// server without RENDER gets it. Each must show the same pixels and give
// the same key values.

#include "platform/key_poll.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "support/x_display.h"
#include "window/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

struct WindowCase {
    const char* name;
    std::vector<std::string> serverArguments;
    const char* sdlDriver;  // nullptr: none named
    int scale = 3;          // 2 where three times the picture and a frame would not fit the screen
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

std::string caseName(const testing::TestParamInfo<WindowCase>& info) { return info.param.name; }

const WindowCase xlib{"xlib", {}, nullptr};
const WindowCase xlibWithoutSharedMemory{"xlibWithoutSharedMemory", {"-extension", "MIT-SHM"}, nullptr};

constexpr int width = 40, height = 30;

std::uint32_t patternPixel(int x, int y)
{
    return static_cast<std::uint32_t>(6 * x << 16 | 8 * y << 8 | 4 * (x + y));
}

class RealPixelWindow : public testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        std::string missing = missingWindowTools();
        if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
        ASSERT_FALSE(scratch.folder.empty());
        display = std::make_unique<XvfbDisplay>(GetParam().serverArguments);
        ASSERT_TRUE(display->ready());
        unsetenv("WAYLAND_DISPLAY");
        if (GetParam().sdlDriver)
            setenv("SDL_VIDEODRIVER", GetParam().sdlDriver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[width * y + x] = patternPixel(x, y);
        ASSERT_TRUE(openPixelWindow(window, "pixel window", width, height, pixels));
        ProgramResult found = runProgram(xdotool, {"search", "--sync", "--pid", std::to_string(getpid())}, "", 20);
        ASSERT_EQ(found.status, 0) << found.output;
        id = found.output.substr(0, found.output.find('\n'));
    }

    void TearDown() override { closePixelWindow(window); }

    // Runs a function of x_window.sh on the window.
    ProgramResult windowTool(const std::string& function, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> arguments{"-c", ". \"$0\"; \"$@\"", X_WINDOW_SCRIPT, function, id};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runProgram("/bin/bash", arguments, "", 20);
    }

    std::string title() { return runProgram(xdotool, {"getwindowname", id}, "").output; }

    // The first screen pixel that is not the pattern scaled up by whole pixels.
    std::string wrongPixels()
    {
        std::string path = scratch.path("window.ppm");
        windowTool("captureWindow", {path});
        Screenshot shot = readPpm(path);
        int scale = GetParam().scale;
        if (shot.width != width * scale || shot.height != height * scale)
            return "a window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (shot.pixel(x, y) != patternPixel(x / scale, y / scale)) {
                    std::ostringstream text;
                    text << "screen pixel " << x << ", " << y << ": " << std::hex << shot.pixel(x, y);
                    return text.str();
                }
        return "";
    }

    // Shows the pattern; once the title says so, the server has it.
    void showPattern()
    {
        ASSERT_TRUE(showPixelWindow(window, true));
        setPixelWindowTitle(window, "shown");
        ASSERT_TRUE(waitUntil([&] { return title() == "shown\n"; }, 20)) << title();
    }

    std::string xdotool = findProgram("xdotool");
    ScratchFolder scratch;
    std::unique_ptr<XvfbDisplay> display;
    std::uint32_t pixels[width * height];
    PixelWindow window;
    std::string id;
};

TEST_P(RealPixelWindow, ShowsThePixelsScaledUpByWholePixels)
{
    showPattern();
    EXPECT_EQ(wrongPixels(), "");
}

// A key of each kind, Shift and Ctrl included, then the close button.
TEST_P(RealPixelWindow, GivesEachKeyAsSdlDoesAndTheCloseButton)
{
    const std::pair<const char*, std::vector<int>> table[] = {
        {"q", {'q'}},
        {"Q", {keyOther, 'Q'}},
        {"space", {' '}},
        {"Escape", {keyEscape}},
        {"Left", {keyLeft}},
        {"Right", {keyRight}},
        {"Return", {keyOther}},
        {"ctrl+q", {keyOther}},
    };
    std::vector<std::string> keys;
    std::vector<int> expected;
    for (const auto& [key, values] : table) {
        keys.push_back(key);
        expected.insert(expected.end(), values.begin(), values.end());
    }
    expected.push_back(keyClose);
    ASSERT_EQ(windowTool("typeInto", keys).status, 0);
    ASSERT_EQ(runProgram(CLOSE_REQUEST_PATH, {id}, "").status, 0);
    std::vector<int> given;
    EXPECT_TRUE(waitUntil([&] {
        for (int key = pollWindowKey(window); key != noKey; key = pollWindowKey(window)) given.push_back(key);
        return !given.empty() && given.back() == keyClose;
    }, 20));
    EXPECT_EQ(given, expected);
}

INSTANTIATE_TEST_SUITE_P(Providers, RealPixelWindow,
                         testing::Values(xlib, xlibWithoutSharedMemory, WindowCase{"sdl", {}, "x11"},
                                         WindowCase{"serverWithoutRender", {"-extension", "RENDER"}, nullptr}),
                         caseName);

// The X library's window shows its picture again where the server lost it.
using UncoveredPixelWindow = RealPixelWindow;

TEST_P(UncoveredPixelWindow, ShowsThePictureAgainWhenMappedAgain)
{
    showPattern();
    for (const char* step : {"windowunmap", "windowmap"})
        ASSERT_EQ(runProgram(xdotool, {step, "--sync", id}, "").status, 0) << step;
    EXPECT_TRUE(waitUntil([&] {
        pollWindowKey(window);
        return wrongPixels().empty();
    }, 20)) << wrongPixels();
}

INSTANTIATE_TEST_SUITE_P(XLibrary, UncoveredPixelWindow,
                         testing::Values(xlib, xlibWithoutSharedMemory,
                                         WindowCase{"xlibOnASmallScreen", {"-screen", "0", "160x120x24"}, nullptr, 2}),
                         caseName);

}  // namespace
