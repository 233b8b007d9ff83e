#pragma once
// The preview of revision 1.03: each frame drawn pixel by pixel while it is
// coded, in the colours a HAM6 display shows for the codes just written, in
// a 320 x 240 desktop window. A view only: without a display nothing opens,
// nothing is drawn, and the conversion runs the same.

#include "encoder/picture.h"
#include "platform/key_poll.h"
#include "window/window.h"

#include <cstdint>

inline constexpr int previewWidth = 320;
inline constexpr int previewHeight = 240;
inline constexpr int previewTitleBytes = 64;

struct PreviewWindow {
    PixelWindow window;
    std::uint32_t pixels[previewHeight * previewWidth];  // 0x00RRGGBB, row y at previewWidth * y
    std::int32_t framesShown;  // frames drawn whole
    std::int32_t frameCount;   // the frames the movie announces
    std::int32_t titleFrames;  // framesShown as the title last gave it
    bool drawnSinceShown;      // a frame went into the pixels since the last showing
    char title[previewTitleBytes];
};

// A 4-bit component stands in the upper half of its 8-bit channel, so v
// shows as 16 v and white as 240, 240, 240.
constexpr std::uint32_t previewColour(Rgb4 c)
{
    return std::uint32_t{c.red} << 20 | std::uint32_t{c.green} << 12 | std::uint32_t{c.blue} << 4;
}

// Opens the window, all black, titled with the progress; false when there
// is no display or the window cannot open, which nobody needs to report.
bool openPreview(PreviewWindow& preview, std::int32_t frameCount);

inline bool previewIsOpen(const PreviewWindow& preview) { return windowIsOpen(preview.window); }

// Whether the frame about to be coded is drawn: only when a showing is due,
// so a conversion much faster than the screen does not draw pictures nobody
// sees; afterPreviewFrame then shows it.
inline bool startPreviewFrame(PreviewWindow& preview)
{
    bool draws = windowShowDue(preview.window);
    preview.drawnSinceShown = preview.drawnSinceShown || draws;
    return draws;
}

// Row y of the pixels, or nullptr while the window is closed: the frame
// loop finds a row's place once, not for every pixel.
inline std::uint32_t* previewRow(PreviewWindow& preview, int y)
{
    return previewIsOpen(preview) ? preview.pixels + previewWidth * y : nullptr;
}

// Called for every coded pixel, so it stays inline and draws into memory
// only; the window shows the memory once the frame is done.
inline void showPixel(std::uint32_t* row, int x, Rgb4 c)
{
    if (row) row[x] = previewColour(c);
}

// The last step of every frame: the frame counted, and what was drawn
// shown (at most 25 times a second) with the count in the title.
void afterPreviewFrame(PreviewWindow& preview);

// The frame loop's key poll while the preview may be up: the next key of
// `keys`, or of the window when `keys` has no source.
struct PreviewKeys {
    PreviewWindow* preview;
    KeyPoll keys;
};

int pollPreviewKeys(void* previewKeys);
KeyPoll previewKeyPoll(PreviewKeys& keys);

// The window disappears at once; a closed preview stays closed.
void closePreview(PreviewWindow& preview);
