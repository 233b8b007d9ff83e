#include "tarvplay/png_file.h"

#include "tarvplay/export_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

namespace tarvplay {

void displayColours(const DecodedPicture& picture, int height, Aspect aspect, int lineRepeat, RgbPicture& rgb)
{
    int repeat = pngLineRepeat(aspect) * lineRepeat;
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
    ExportFile file;
    int fd = file.create(path);
    std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!stream) {
        error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(rgb.width);
    image.height = static_cast<png_uint_32>(rgb.height);
    image.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_stdio(&image, stream, 0, rgb.bytes, 3 * rgb.width, nullptr);
    if (!written) {
        error = image.message;
        png_image_free(&image);
    }
    errno = 0;
    bool closed = std::fclose(stream) == 0;
    if (written && !closed) error = std::strerror(errno ? errno : EIO);
    if (written && closed && !file.commit()) {
        error = std::strerror(errno);
        return false;
    }
    return written && closed;
}

}  // namespace tarvplay
