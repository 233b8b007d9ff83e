#include "encoder/pixel_coder.h"

#include "encoder/ham_encoder.h"

namespace {

// The value of least error, the lowest of equals.
std::uint8_t bestValue(const std::uint16_t (&errors)[16])
{
    int best = 0;
    for (int v = 1; v < 16; ++v)
        if (errors[v] < errors[best]) best = v;
    return static_cast<std::uint8_t>(best);
}

// The base colour of a half (0 dark, 1 bright) nearest the source.
int nearestBase(const PixelErrors& errors, int half)
{
    int low = 5 * half, high = low + 10, index = 8 * half;
    for (int c = 0; c < 3; ++c)
        if (errors.component[c][high] < errors.component[c][low]) index += 4 >> c;
    return index;
}

struct Choice {
    HamCode code;
    Rgb4 shown;
};

// The five codes in the order that wins ties: base colours before changes,
// and green, red, blue, as greedy's order.
Choice bestCode(const PixelErrors& errors, Rgb4 shown, bool changes)
{
    int dark = nearestBase(errors, 0), bright = nearestBase(errors, 1);
    Choice choices[5] = {{static_cast<HamCode>(dark), BasePalette[dark]},
                         {static_cast<HamCode>(bright), BasePalette[bright]}};
    Rgb4 green = shown, red = shown, blue = shown;
    green.green = bestValue(errors.component[componentGreen]);
    red.red = bestValue(errors.component[componentRed]);
    blue.blue = bestValue(errors.component[componentBlue]);
    choices[2] = {static_cast<HamCode>(hamSetGreen | green.green), green};
    choices[3] = {static_cast<HamCode>(hamSetRed | red.red), red};
    choices[4] = {static_cast<HamCode>(hamSetBlue | blue.blue), blue};
    int count = changes ? 5 : 2, best = 0;
    for (int i = 1; i < count; ++i)
        if (shownError(errors, choices[i].shown) < shownError(errors, choices[best].shown)) best = i;
    return choices[best];
}

}  // namespace

void codePixelByPixel(const RowErrors& errors, int width, CodeRow& codes, ShownRow& shown)
{
    Rgb4 colour{0, 0, 0};
    for (int x = 0; x < width; ++x) {
        Choice choice = bestCode(errors.pixel[x], colour, x > 0);
        codes.code[x] = choice.code;
        shown.pixel[x] = colour = choice.shown;
    }
}
