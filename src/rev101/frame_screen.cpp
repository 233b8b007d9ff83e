#include "rev101/frame_screen.h"

#include "platform/key_poll.h"

#include <cstring>

std::uint32_t shownScreenColour(ScreenColour colour)
{
    auto widen = [](std::uint32_t v) { return v << 2 | v >> 4; };
    return widen(colour.red) << 16 | widen(colour.green) << 8 | widen(colour.blue);
}

void openFrameScreen(FrameScreen& screen)
{
    for (int i = 0; i < 256; ++i) screen.colours[i] = shownScreenColour(screenPalette.entries[i]);
    for (std::int32_t o = 0; o < screenBytes; ++o) screen.shown[o] = screen.colours[screen.pixels[o]];
    openPixelWindow(screen.window, "tarvconv101", screenWidth, screenLines, screen.shown);
}

void closeFrameScreen(FrameScreen& screen) { closePixelWindow(screen.window); }

void putScreenBytes(FrameScreen& screen, std::int32_t offset, const std::uint8_t* bytes, int n)
{
    std::memcpy(screen.pixels + offset, bytes, static_cast<std::size_t>(n));
    if (!windowIsOpen(screen.window)) return;
    for (std::int32_t o = offset; o < offset + n; ++o) screen.shown[o] = screen.colours[screen.pixels[o]];
}

void putPlaneRow(FrameScreen& screen, std::int16_t y, const PlaneRow& row)
{
    putScreenBytes(screen, planeRowBytes * y, row.bytes, planeRowBytes);
}

void putSamples(FrameScreen& screen, std::int32_t offset, const std::int8_t* samples, int n)
{
    putScreenBytes(screen, offset, reinterpret_cast<const std::uint8_t*>(samples), n);
}

void writeFrameRecord(const FrameScreen& screen, OutputFile& output, std::int32_t length)
{
    // The screen's bytes in offset order, in one write.
    writeOutputBytes(output, &screen.pixels[0], static_cast<std::size_t>(length));
}

void afterScreenFrame(FrameScreen& screen) { showPixelWindow(screen.window, false); }

int pollScreenKey(FrameScreen& screen) { return pollWindowKey(screen.window); }
