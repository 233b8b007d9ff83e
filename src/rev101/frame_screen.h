#pragma once
// Revision 1.01 keeps no frame buffer of its own: every frame record is put
// together in the pixel memory of a 320 x 200 display of 256 colours, one
// byte a pixel, and written to the output from there. The screen therefore
// shows the raw bytes of the record being made, in the record's layout
// (format/tarvex_format.h): PlaneRow y at 240 * y (216 lines fill screen
// lines 0 to 161, 200 lines fill 0 to 149), then the sound.
//
// Where a display exists the memory is shown in a window, scaled up, in the
// colours of ScreenPalette; elsewhere it is memory that is never shown.

#include "encoder/picture.h"
#include "format/tarvex_format.h"
#include "output/output_file.h"
#include "window/window.h"

#include <cstdint>

inline constexpr int screenWidth = 320;
inline constexpr int screenLines = 200;
inline constexpr std::int32_t screenBytes = screenWidth * screenLines;

// The audio blocks of one frame hold at most this many samples each.
inline constexpr int maxScreenSamples = 4096;

// The largest record revision 1.01 makes fits the screen's memory.
static_assert(recordBytes({maxScreenSamples, 0, 2, maxPictureRows, tarvexWidth}) <= screenBytes);

// Three 6-bit components, 0 to 63, as the VGA's DAC takes them.
struct ScreenColour {
    std::uint8_t red, green, blue;
};

// Bits 0-2 of a byte give red and bits 3-5 green in eight steps of 9, bits
// 6-7 blue in four steps of 21: entry 64b + 8g + r is (9r, 9g, 21b).
struct ScreenPalette {
    ScreenColour entries[256];
};

constexpr ScreenPalette makeScreenPalette()
{
    ScreenPalette palette{};
    int i = 0;
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r)
                palette.entries[i++] = ScreenColour{static_cast<std::uint8_t>(9 * r), static_cast<std::uint8_t>(9 * g),
                                                    static_cast<std::uint8_t>(21 * b)};
    return palette;
}

inline constexpr ScreenPalette screenPalette = makeScreenPalette();

// A palette colour as the window shows it: 6 bits widened to 8 (63 to 255).
std::uint32_t shownScreenColour(ScreenColour colour);

struct FrameScreen {
    std::uint8_t pixels[screenBytes];   // offset o: column o mod 320 of line o div 320
    std::uint32_t shown[screenBytes];   // the same pixels as 0x00RRGGBB
    std::uint32_t colours[256];         // the palette as loaded
    PixelWindow window;
};

// Loads the palette and shows the screen in a window where a display exists.
void openFrameScreen(FrameScreen& screen);
void closeFrameScreen(FrameScreen& screen);

// Stores n bytes from an offset on. Their colours are kept only while the
// window is open: openFrameScreen colours the whole screen, and nothing
// else reads them.
void putScreenBytes(FrameScreen& screen, std::int32_t offset, const std::uint8_t* bytes, int n);

// Stores a packed row at 240 * y and a block of samples at an offset.
void putPlaneRow(FrameScreen& screen, std::int16_t y, const PlaneRow& row);
void putSamples(FrameScreen& screen, std::int32_t offset, const std::int8_t* samples, int n);

// Writes the screen's bytes 0 to length - 1 to the output.
void writeFrameRecord(const FrameScreen& screen, OutputFile& output, std::int32_t length);

// The last step of every frame: the screen, holding the record just
// written, shown (at most 25 times a second).
void afterScreenFrame(FrameScreen& screen);

// The next key typed into the screen's window, or noKey.
int pollScreenKey(FrameScreen& screen);
