#include "preview/preview_window.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

static void writeTitle(PreviewWindow& preview)
{
    if (preview.frameCount > 0)
        std::snprintf(preview.title, sizeof preview.title, "tarvconv - frame %d of %d", preview.framesShown,
                      preview.frameCount);
    else
        std::snprintf(preview.title, sizeof preview.title, "tarvconv - frame %d", preview.framesShown);
    preview.titleFrames = preview.framesShown;
}

bool openPreview(PreviewWindow& preview, std::int32_t frameCount)
{
    if (!displayAvailable()) return false;  // and the pixels are never touched
    std::fill(std::begin(preview.pixels), std::end(preview.pixels), 0u);
    preview.framesShown = 0;
    preview.frameCount = frameCount;
    preview.drawnSinceShown = false;
    writeTitle(preview);
    return openPixelWindow(preview.window, preview.title, previewWidth, previewHeight, preview.pixels);
}

// Only a newly drawn frame is shown, and the title follows the showings,
// so it never costs more than they do.
void afterPreviewFrame(PreviewWindow& preview)
{
    ++preview.framesShown;
    if (!preview.drawnSinceShown || !showPixelWindow(preview.window, false)) return;
    preview.drawnSinceShown = false;
    if (preview.titleFrames == preview.framesShown) return;
    writeTitle(preview);
    setPixelWindowTitle(preview.window, preview.title);
}

int pollPreviewKeys(void* previewKeys)
{
    auto& keys = *static_cast<PreviewKeys*>(previewKeys);
    return keys.keys.next ? pollKey(keys.keys) : pollWindowKey(keys.preview->window);
}

KeyPoll previewKeyPoll(PreviewKeys& keys) { return KeyPoll{pollPreviewKeys, &keys}; }

void closePreview(PreviewWindow& preview) { closePixelWindow(preview.window); }
