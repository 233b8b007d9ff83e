// The pixel window for real, in the test's own process on an X server of
// its own, through each way it can be made: the X library's own window with
// shared memory, the same on a server without MIT-SHM (as a remote display
// is), and SDL's, as a user who names SDL_VIDEODRIVER=x11 gets it and as a
// server without RENDER gets it. Each must show the same pixels and give
// the same key values.

#include "platform/key_poll.h"
#include "support/child_process.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "support/x_display.h"
#include "window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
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
    // SDL asks a window manager for fullscreen, and the test's server has none.
    bool fullscreenWithoutWindowManager = true;
    // evilwm on the server, as a desktop has one. Its server must not reset
    // when the last client leaves, or the manager's connection may come
    // while it does (a check of the root's properties is such a client).
    bool windowManager = false;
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
        if (GetParam().windowManager) {
            startWindowManager();
            if (IsSkipped() || HasFatalFailure()) return;
        }
        unsetenv("WAYLAND_DISPLAY");
        if (GetParam().sdlDriver)
            setenv("SDL_VIDEODRIVER", GetParam().sdlDriver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[width * y + x] = patternPixel(x, y);
        ASSERT_TRUE(openPixelWindow(window, "pixel window", width, height, pixels, shape()));
        ProgramResult found = runProgram(xdotool, {"search", "--sync", "--pid", std::to_string(getpid())}, "", 20);
        ASSERT_EQ(found.status, 0) << found.output;
        id = found.output.substr(0, found.output.find('\n'));
    }

    void TearDown() override
    {
        closePixelWindow(window);
        windowManager.signal(SIGTERM);
        windowManager.waitForExit(10);
    }

    // Until the window manager stands by (it keeps its check window on the root).
    void startWindowManager()
    {
        std::string evilwm = findProgram("evilwm"), xprop = findProgram("xprop");
        if (evilwm.empty() || xprop.empty()) GTEST_SKIP() << "not installed: evilwm or xprop";
        ChildFiles files;
        files.output = scratch.path("evilwm.txt");  // its reason, if it ends
        windowManager = startProgram(evilwm, {}, files);
        ProgramResult check;
        ASSERT_TRUE(waitUntil([&] {
            check = runProgram(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"}, "");
            return check.output.find("window id") != std::string::npos || !windowManager.running();
        }, 20)) << check.output;
        ASSERT_TRUE(windowManager.running()) << "evilwm ended: " << [&] {
            Bytes said = readFileBytes(files.output);
            return std::string(said.begin(), said.end());
        }();
    }

    virtual WindowShape shape() const { return WindowShape{}; }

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
        int scale = GetParam().scale;
        return wrongPixels(width * scale, height * scale, PictureArea{0, 0, width * scale, height * scale});
    }

    // The first screen pixel of a window of that size that is not black
    // outside the area nor, inside it, the pattern's pixel under its centre
    // (either one where the centre is within a 64th of their edge: the
    // error of the server's fixed-point step adds up over the window).
    std::string wrongPixels(int windowWidth, int windowHeight, PictureArea area)
    {
        std::string path = scratch.path("window.ppm");
        windowTool("captureWindow", {path});
        Screenshot shot = readPpm(path);
        if (shot.width != windowWidth || shot.height != windowHeight)
            return "a window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (!showsPatternAt(shot.pixel(x, y), x - area.left, y - area.top, area)) {
                    std::ostringstream text;
                    text << "screen pixel " << x << ", " << y << ": " << std::hex << shot.pixel(x, y);
                    return text.str();
                }
        return "";
    }

    static bool showsPatternAt(std::uint32_t shown, int x, int y, PictureArea area)
    {
        if (x < 0 || y < 0 || x >= area.width || y >= area.height) return shown == 0;
        constexpr double slack = 1.0 / 64;
        double across = (x + 0.5) * width / area.width, down = (y + 0.5) * height / area.height;
        for (double dx : {-slack, slack})
            for (double dy : {-slack, slack}) {
                int column = std::clamp(static_cast<int>(std::floor(across + dx)), 0, width - 1);
                int row = std::clamp(static_cast<int>(std::floor(down + dy)), 0, height - 1);
                if (shown == patternPixel(column, row)) return true;
            }
        return false;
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
    ChildProcess windowManager;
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

// A player's window: NTSC's pixel shape, any size, fullscreen and back,
// the picture as large as fits, black around it.
class ShapedPixelWindow : public RealPixelWindow {
protected:
    WindowShape shape() const override { return WindowShape{5.0 / 6, true}; }

    // Until the window, its events taken, shows the pattern in that area.
    void expectShown(int windowWidth, int windowHeight, PictureArea area)
    {
        EXPECT_TRUE(waitUntil([&] {
            pollWindowKey(window);
            return wrongPixels(windowWidth, windowHeight, area).empty();
        }, 20)) << wrongPixels(windowWidth, windowHeight, area);
    }
};

TEST_P(ShapedPixelWindow, ShowsThePixelsAtTheirShapeInAnySizeAndFullscreen)
{
    showPattern();
    // 40 x 30 pixels of 5 / 6 show as 33.3 x 30, three times.
    expectShown(100, 90, PictureArea{0, 0, 100, 90});
    ASSERT_EQ(runProgram(xdotool, {"windowsize", "--sync", id, "300", "90"}, "").status, 0);
    expectShown(300, 90, PictureArea{100, 0, 100, 90});
    ASSERT_EQ(runProgram(xdotool, {"windowsize", "--sync", id, "100", "300"}, "").status, 0);
    expectShown(100, 300, PictureArea{0, 105, 100, 90});
    if (!GetParam().fullscreenWithoutWindowManager) return;
    togglePixelWindowFullscreen(window);
    // 1024 / 30 times: 1138 x 1024 of the 1280 x 1024 screen.
    expectShown(1280, 1024, PictureArea{71, 0, 1138, 1024});
    // Made so by the window manager, which says so, where there is one.
    if (GetParam().windowManager) {
        EXPECT_NE(runProgram(findProgram("xprop"), {"-id", id, "_NET_WM_STATE"}, "").output.find("FULLSCREEN"),
                  std::string::npos);
    }
    togglePixelWindowFullscreen(window);
    expectShown(100, 300, PictureArea{0, 105, 100, 90});
}

INSTANTIATE_TEST_SUITE_P(Providers, ShapedPixelWindow,
                         testing::Values(xlib, xlibWithoutSharedMemory, WindowCase{"sdl", {}, "x11", 3, false},
                                         WindowCase{"xlibWithAWindowManager", {}, nullptr, 3, true, true},
                                         WindowCase{"sdlWithAWindowManager", {}, "x11", 3, true, true}),
                         caseName);

}  // namespace
