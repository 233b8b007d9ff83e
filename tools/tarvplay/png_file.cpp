#include "tarvplay/png_file.h"

#include "tarvplay/export_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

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
    image.width = rowPixels;
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    bool written = png_image_write_to_stdio(&image, stream, 0, rgb.bytes, 3 * rowPixels, nullptr);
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
