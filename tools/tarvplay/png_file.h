#pragma once
// One decoded picture as an 8-bit RGB PNG file.

#include "format/tarvex_decoder.h"

#include <string>

namespace tarvplay {

struct RgbPicture {
    std::uint8_t bytes[3 * rowPixels * maxPictureRows];  // red, green, blue per pixel, top row first
};

// The display's colours of rows 0 to height - 1.
void displayColours(const DecodedPicture& picture, int height, RgbPicture& rgb);

// False with libpng's reason when the file cannot be written.
bool writePng(const std::string& path, const RgbPicture& rgb, int height, std::string& error);

}  // namespace tarvplay
