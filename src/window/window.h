#pragma once
// A desktop window that shows a buffer of 0x00RRGGBB pixels, scaled up by
// whole pixels, and the keys typed into it. Without a display nothing opens
// and every call does nothing.

#include <cstdint>

struct WindowProvider;  // the kind of window: the X library's own, or SDL's

// How the pixels stand in their window. By default the window keeps one
// size and the pixels are square; a player's window shows them at the
// shape of the screen they are made for, and takes any size (fullscreen
// too) with the picture as large as fits at that shape, black around it.
struct WindowShape {
    double pixelAspect = 1;  // width over height of one pixel as shown
    bool resizable = false;
};

// Where the picture stands in the window, in screen pixels.
struct PictureArea {
    int left, top, width, height;
};

// Open from openPixelWindow on, closed when it goes; moved, never copied.
struct PixelWindow {
    const WindowProvider* provider = nullptr;  // null while closed
    void* window = nullptr;    // the provider's window: SDL's, or the X connection and its window
    void* renderer = nullptr;  // SDL's renderer and texture
    void* texture = nullptr;
    const std::uint32_t* pixels = nullptr;  // the caller's buffer, width x height
    int width = 0;
    int height = 0;
    WindowShape shape;
    std::int64_t nextShow = 0;   // milliseconds: no unforced showing before this
    std::int64_t nextFetch = 0;  // milliseconds: the server's events are not fetched before this

    PixelWindow() = default;
    PixelWindow(PixelWindow&& other) noexcept;
    PixelWindow& operator=(PixelWindow&& other) noexcept;
    ~PixelWindow();
};

// Keys without a text of their own, beside the characters typed.
inline constexpr int keyClose = 0x100;  // the close button
inline constexpr int keyEscape = 0x101;
inline constexpr int keyLeft = 0x102;
inline constexpr int keyRight = 0x103;
inline constexpr int keyOther = 0x104;
inline constexpr int keyUp = 0x105;
inline constexpr int keyDown = 0x106;
inline constexpr int keyHome = 0x107;
inline constexpr int keyEnd = 0x108;

// True when a desktop (X11 or Wayland) or an SDL video driver is named.
bool displayAvailable();

// Opens the window black; false when there is no display or it cannot open.
// An X display (DISPLAY) gets a window of the X library's own, unless
// SDL_VIDEODRIVER names a driver of SDL's or the server cannot scale the
// pixels (no RENDER); any other display is SDL's.
bool openPixelWindow(PixelWindow& window, const char* title, int width, int height, const std::uint32_t* pixels,
                     WindowShape shape = {});
inline bool windowIsOpen(const PixelWindow& window) { return window.provider != nullptr; }

// Shows the pixels unless forced at most 25 times a second, a movie's own
// rate, and less often where showing is slow, so that it takes no more than
// a sixteenth of the time. An unforced showing waits for nothing: it is
// not due while the server is still taking the picture before; a forced
// one waits for that. True when they were shown.
bool showPixelWindow(PixelWindow& window, bool force);

// True when an unforced showing would show the pixels now.
bool windowShowDue(const PixelWindow& window);

void setPixelWindowTitle(PixelWindow& window, const char* title);

// A resizable window between its own size and the whole screen: through
// the window manager where there is one, otherwise by covering the screen.
void togglePixelWindowFullscreen(PixelWindow& window);

// The next key typed into the window: a character, one of the key values
// above, or noKey (-1) when none is waiting. The server's events are
// fetched at most every 10 milliseconds, so a poll made for every frame
// mostly costs a look at a clock and a queue.
int pollWindowKey(PixelWindow& window);

void closePixelWindow(PixelWindow& window);
