#pragma once
// A desktop window that shows a buffer of 0x00RRGGBB pixels, scaled up by
// whole pixels, and the keys typed into it. Without a display nothing opens
// and every call does nothing.

#include <cstdint>

// Open from openPixelWindow on, closed when it goes; moved, never copied.
struct PixelWindow {
    void* window = nullptr;  // the SDL window, renderer and texture; null while closed
    void* renderer = nullptr;
    void* texture = nullptr;
    const std::uint32_t* pixels = nullptr;  // the caller's buffer, width x height
    int width = 0;
    int height = 0;
    std::uint64_t nextShow = 0;   // milliseconds: no unforced showing before this
    std::uint64_t nextFetch = 0;  // milliseconds: the server's events are not fetched before this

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

// True when a desktop (X11 or Wayland) or an SDL video driver is named.
bool displayAvailable();

// Opens the window black; false when there is no display or it cannot open.
bool openPixelWindow(PixelWindow& window, const char* title, int width, int height, const std::uint32_t* pixels);
inline bool windowIsOpen(const PixelWindow& window) { return window.texture != nullptr; }

// Shows the pixels unless forced at most 25 times a second, a movie's own
// rate, and less often where showing is slow, so that it takes no more than
// a sixteenth of the time: a showing waits for the server to take the
// picture. True when they were shown.
bool showPixelWindow(PixelWindow& window, bool force);

// True when an unforced showing would show the pixels now.
bool windowShowDue(const PixelWindow& window);

void setPixelWindowTitle(PixelWindow& window, const char* title);

// The next key typed into the window: a character, one of the key values
// above, or noKey (-1) when none is waiting. The server's events are
// fetched at most every 10 milliseconds, so a poll made for every frame
// mostly costs a look at a clock and a queue.
int pollWindowKey(PixelWindow& window);

void closePixelWindow(PixelWindow& window);
