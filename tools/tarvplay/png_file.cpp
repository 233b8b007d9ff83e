#include "tarvplay/png_file.h"

#include <png.h>

namespace tarvplay {

void displayColours(const DecodedPicture& picture, int height, Aspect aspect, RgbPicture& rgb)
{
    int repeat = pngLineRepeat(aspect);
    rgb.width = pngWidth(aspect);
    rgb.height = repeat * height;
    std::uint8_t* at = rgb.bytes;
    for (int y = 0; y < rgb.height; ++y) {
        const ColourRow& row = picture.rows[y / repeat];
        for (int x = 0; x < rgb.width; ++x) {
            // The picture's column under the centre of PNG column x, in whole numbers.
            const Rgb4& colour = row.pixel[(2 * x + 1) * rowPixels / (2 * rgb.width)];
            *at++ = displayLevel(colour.red);
            *at++ = displayLevel(colour.green);
            *at++ = displayLevel(colour.blue);
        }
    }
}

bool writePng(const std::string& path, const RgbPicture& rgb, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(rgb.width);
    image.height = static_cast<png_uint_32>(rgb.height);
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.bytes, 3 * rgb.width, nullptr)) return true;
    error = image.message;
    png_image_free(&image);
    return false;
}

}  // namespace tarvplay
