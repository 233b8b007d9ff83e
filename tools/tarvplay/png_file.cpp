#include "tarvplay/png_file.h"

#include <png.h>

namespace tarvplay {

void displayColours(const DecodedPicture& picture, int height, RgbPicture& rgb)
{
    std::uint8_t* at = rgb.bytes;
    for (int y = 0; y < height; ++y) {
        for (const Rgb4& colour : picture.rows[y].pixel) {
            *at++ = displayLevel(colour.red);
            *at++ = displayLevel(colour.green);
            *at++ = displayLevel(colour.blue);
        }
    }
}

bool writePng(const std::string& path, const RgbPicture& rgb, int height, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = rowPixels;
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.bytes, 3 * rowPixels, nullptr)) return true;
    error = image.message;
    png_image_free(&image);
    return false;
}

}  // namespace tarvplay
