#pragma once
// A window captured by captureWindow of x_window.sh: a binary PPM of 8-bit RGB.

#include "riff/riff_writer.h"

#include <cstdint>
#include <string>

namespace testsupport {

struct Screenshot {
    int width = 0;
    int height = 0;
    Bytes rgb;  // three bytes a pixel, row by row from the top

    // 0xRRGGBB
    std::uint32_t pixel(int x, int y) const
    {
        const std::uint8_t* at = rgb.data() + 3 * (static_cast<std::size_t>(width) * y + x);
        return std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
    }
};

// "P6", width, height, 255 (with "#" comments anywhere among them, where
// xwd puts the window's name), one blank, the pixels; an empty Screenshot
// for anything else.
Screenshot readPpm(const std::string& path);

}  // namespace testsupport
