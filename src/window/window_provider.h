#pragma once
// What each kind of window does for the calls of window.h, which keep the
// pacing and the choice between them. A provider's calls are made on an
// open window only.

#include "window/window.h"

struct XServer;

// Each opens the window black, the pixels (set with their size) scaled up
// by windowScale; false when it cannot. The X window takes the connection
// over when it opens, and leaves it with the caller when it cannot.
bool openXWindow(PixelWindow& window, const char* title, XServer& server);
bool openSdlWindow(PixelWindow& window, const char* title);

struct WindowProvider {
    // Whether the server has done with the showing before, so a new one
    // would not have to wait for it.
    bool (*ready)(const PixelWindow& window);
    // Shows the pixels, after waiting for the showing before when needed.
    void (*show)(PixelWindow& window);
    void (*setTitle)(PixelWindow& window, const char* title);
    void (*toggleFullscreen)(PixelWindow& window);
    // Moves what the server has sent into the provider's queue.
    void (*fetchEvents)(PixelWindow& window);
    // The next key in that queue, or noKey.
    int (*nextKey)(PixelWindow& window);
    void (*close)(PixelWindow& window);
};

extern const WindowProvider xWindowProvider;
extern const WindowProvider sdlWindowProvider;

// The scale for a picture of this size on a screen of that size: 3 where
// it fits with room for a frame, otherwise 2.
int windowScale(int width, int height, int screenWidth, int screenHeight);

// The window's size when it opens: the pixels at their shape, scaled by
// windowScale; square pixels take exactly that many screen pixels each.
void firstWindowSize(const PixelWindow& window, int screenWidth, int screenHeight, int& width, int& height);

// The picture as large as fits a window of that size at its shape, centred.
PictureArea pictureArea(const PixelWindow& window, int windowWidth, int windowHeight);
