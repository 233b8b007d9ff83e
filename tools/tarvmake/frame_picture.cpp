#include "tarvmake/frame_picture.h"

#include "encoder/colour_reduction.h"

#include <algorithm>
#include <cstring>

namespace tarvmake {

void placeFrame(const std::uint8_t* scaled, const Placement& p, int height, std::uint8_t* frame)
{
    // The columns of the frame that the picture covers, and where they start in it.
    int firstColumn = std::max(p.left, 0), endColumn = std::min(p.left + p.scaledWidth, frameWidth);
    auto sourceRowBytes = static_cast<std::size_t>(3 * p.scaledWidth);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = frame + static_cast<std::size_t>(rgbRowBytes) * y;
        int sourceY = y - p.top;
        if (sourceY < 0 || sourceY >= p.scaledHeight) {
            std::memset(row, 0, rgbRowBytes);
            continue;
        }
        const std::uint8_t* source = scaled + sourceRowBytes * sourceY + 3 * (firstColumn - p.left);
        std::memset(row, 0, static_cast<std::size_t>(3 * firstColumn));
        std::memcpy(row + 3 * firstColumn, source, static_cast<std::size_t>(3 * (endColumn - firstColumn)));
        std::memset(row + 3 * endColumn, 0, static_cast<std::size_t>(3 * (frameWidth - endColumn)));
    }
}

void quantiseRow(const std::uint8_t* rgb, std::uint8_t* words)
{
    for (int x = 0; x < frameWidth; ++x) putQuantisedPixel(words, x, rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
}

}  // namespace tarvmake
