#include "window/window.h"

#include "platform/key_poll.h"
#include "platform/monotonic_clock.h"
#include "window/window_provider.h"
#include "window/x_server.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

bool displayAvailable()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
}

int windowScale(int width, int height, int screenWidth, int screenHeight)
{
    return screenWidth >= 3 * width + 64 && screenHeight >= 3 * height + 96 ? 3 : 2;
}

// Width of the pixels as shown, in unscaled screen pixels.
static double shownWidth(const PixelWindow& window) { return window.width * window.shape.pixelAspect; }

void firstWindowSize(const PixelWindow& window, int screenWidth, int screenHeight, int& width, int& height)
{
    int scale = windowScale(static_cast<int>(std::lround(shownWidth(window))), window.height, screenWidth, screenHeight);
    width = static_cast<int>(std::lround(scale * shownWidth(window)));
    height = scale * window.height;
}

PictureArea pictureArea(const PixelWindow& window, int windowWidth, int windowHeight)
{
    double scale = std::min(windowWidth / shownWidth(window), static_cast<double>(windowHeight) / window.height);
    int width = std::clamp(static_cast<int>(std::lround(scale * shownWidth(window))), 1, std::max(windowWidth, 1));
    int height = std::clamp(static_cast<int>(std::lround(scale * window.height)), 1, std::max(windowHeight, 1));
    return PictureArea{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

bool openPixelWindow(PixelWindow& window, const char* title, int width, int height, const std::uint32_t* pixels,
                     WindowShape shape)
{
    closePixelWindow(window);
    window.pixels = pixels;
    window.width = width;
    window.height = height;
    window.shape = shape;
    window.nextShow = 0;  // the first frame is shown as soon as it is there
    window.nextFetch = 0;
    if (!displayAvailable()) return false;
    // An X display that does not answer in time, or refuses, has no window
    // of SDL's either. Its connection is held until SDL has made its own:
    // an X server resets when its last client leaves.
    XServer server;
    if (std::getenv("DISPLAY")) {
        server = connectXServer();
        if (!server.display) return false;
    }
    // SDL stays for the displays that are not X's, and for whoever names
    // one of its drivers: it takes ten times as long to open as the X
    // library alone. Where the X library's window cannot open, SDL's is
    // tried, and a failure is SDL's to explain.
    if (server.display && !std::getenv("SDL_VIDEODRIVER") && openXWindow(window, title, server)) {
        window.provider = &xWindowProvider;
        return true;
    }
    if (!openSdlWindow(window, title)) return false;
    window.provider = &sdlWindowProvider;
    return true;
}

bool showPixelWindow(PixelWindow& window, bool force)
{
    if (!windowIsOpen(window)) return false;
    constexpr std::int64_t shortestInterval = 40, costShare = 16;
    std::int64_t start = monotonicMs();
    if (!force && (start < window.nextShow || !window.provider->ready(window))) return false;
    window.provider->show(window);
    std::int64_t end = monotonicMs();
    window.nextShow = end + std::max(shortestInterval, costShare * (end - start));
    return true;
}

bool windowShowDue(const PixelWindow& window)
{
    return windowIsOpen(window) && monotonicMs() >= window.nextShow && window.provider->ready(window);
}

void setPixelWindowTitle(PixelWindow& window, const char* title)
{
    if (windowIsOpen(window)) window.provider->setTitle(window, title);
}

void togglePixelWindowFullscreen(PixelWindow& window)
{
    if (windowIsOpen(window) && window.shape.resizable) window.provider->toggleFullscreen(window);
}

int pollWindowKey(PixelWindow& window)
{
    if (!windowIsOpen(window)) return noKey;
    // Fetching the server's events is a trip through its socket; a key is
    // seen soon enough when they are fetched every few milliseconds, and
    // what was fetched waits in the provider's queue, read at every poll.
    constexpr std::int64_t fetchInterval = 10;
    std::int64_t now = monotonicMs();
    if (now >= window.nextFetch) {
        window.provider->fetchEvents(window);
        window.nextFetch = now + fetchInterval;
    }
    return window.provider->nextKey(window);
}

void closePixelWindow(PixelWindow& window)
{
    if (windowIsOpen(window)) window.provider->close(window);
    window.provider = nullptr;
    window.window = window.renderer = window.texture = nullptr;
}

PixelWindow::PixelWindow(PixelWindow&& other) noexcept
    : provider(std::exchange(other.provider, nullptr)), window(std::exchange(other.window, nullptr)),
      renderer(std::exchange(other.renderer, nullptr)), texture(std::exchange(other.texture, nullptr)),
      pixels(other.pixels), width(other.width), height(other.height), shape(other.shape), nextShow(other.nextShow),
      nextFetch(other.nextFetch)
{
}

PixelWindow& PixelWindow::operator=(PixelWindow&& other) noexcept
{
    if (this == &other) return *this;
    closePixelWindow(*this);
    provider = std::exchange(other.provider, nullptr);
    window = std::exchange(other.window, nullptr);
    renderer = std::exchange(other.renderer, nullptr);
    texture = std::exchange(other.texture, nullptr);
    pixels = other.pixels;
    width = other.width;
    height = other.height;
    shape = other.shape;
    nextShow = other.nextShow;
    nextFetch = other.nextFetch;
    return *this;
}

PixelWindow::~PixelWindow() { closePixelWindow(*this); }
