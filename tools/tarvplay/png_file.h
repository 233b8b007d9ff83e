#pragma once
// One decoded picture as an 8-bit RGB PNG file, at the shape of the screen
// it is made for.

#include "format/screen_aspect.h"
#include "format/tarvex_decoder.h"
#include "tarvplay/tarvplay_options.h"

#include <string>

namespace tarvplay {

// The rows of a PAL or NTSC picture's PNG: every line is written three
// times, the fewest at which a row comes to whole pixels at either screen's
// shape (1024 and 800 of them); square pixels are written as they are.
constexpr int pngLineRepeat(Aspect aspect) { return aspect == Aspect::square ? 1 : 3; }
constexpr int pngWidth(Aspect aspect)
{
    return static_cast<int>(pngLineRepeat(aspect) * rowPixels * pixelAspect(aspect) + 0.5);
}
inline constexpr int widestPng = pngWidth(Aspect::pal);
static_assert(widestPng >= pngWidth(Aspect::ntsc) && widestPng >= pngWidth(Aspect::square));

struct RgbPicture {
    int width, height;
    std::uint8_t bytes[3 * widestPng * 3 * mostLineRepeat * maxPictureRows];  // red, green, blue per pixel, top row first
};

// The display's colours of rows 0 to height - 1 at the screen's shape, each
// line lineRepeat times: each PNG pixel is the colour of the picture's pixel
// under its centre.
void displayColours(const DecodedPicture& picture, int height, Aspect aspect, int lineRepeat, RgbPicture& rgb);

// Written whole under a hidden name and renamed (tarvplay/export_file.h);
// false with the reason when the file cannot be written.
bool writePng(const std::string& path, const RgbPicture& rgb, std::string& error);

}  // namespace tarvplay
