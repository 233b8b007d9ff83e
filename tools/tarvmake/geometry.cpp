#include "tarvmake/geometry.h"

#include <algorithm>
#include <cmath>

namespace tarvmake {

namespace {

// A crop of a very wide or tall movie scales it no larger than this, which
// bounds the bytes of a scaled frame.
constexpr int largestSide = 8 * frameWidth;

int lengthFrom(double value) { return std::clamp(static_cast<int>(std::lround(value)), 1, largestSide); }

}  // namespace

Placement placePicture(double sourceAspect, int height, Fit fit, Aspect aspect, int lineRepeat)
{
    double pixel = pixelAspect(aspect) / lineRepeat;
    // The frame's own aspect on the screen; a wider movie is bound by the
    // frame's width when letterboxed and by its height when cropped.
    bool wider = sourceAspect >= frameWidth * pixel / height;
    bool byWidth = wider == (fit == Fit::letterbox);
    Placement p{};
    if (byWidth) {
        p.scaledWidth = frameWidth;
        p.scaledHeight = lengthFrom(frameWidth * pixel / sourceAspect);
    } else {
        p.scaledHeight = height;
        p.scaledWidth = lengthFrom(height * sourceAspect / pixel);
    }
    if (fit == Fit::letterbox) {
        p.scaledWidth = std::min(p.scaledWidth, frameWidth);
        p.scaledHeight = std::min(p.scaledHeight, height);
    } else {
        p.scaledWidth = std::max(p.scaledWidth, frameWidth);
        p.scaledHeight = std::max(p.scaledHeight, height);
    }
    p.left = (frameWidth - p.scaledWidth) / 2;
    p.top = (height - p.scaledHeight) / 2;
    return p;
}

PictureArea pictureArea(const Placement& placement, int height)
{
    int left = std::max(0, placement.left), top = std::max(0, placement.top);
    int right = std::min(frameWidth, placement.left + placement.scaledWidth);
    int bottom = std::min(height, placement.top + placement.scaledHeight);
    return PictureArea{left, right - left, top, bottom - top};
}

}  // namespace tarvmake
