#include "encoder/pixel_coder.h"

#include "encoder/ham_encoder.h"

namespace {

// What a column offers whatever is shown before it: each component's best
// value with its error, and the better of the two nearest base colours.
struct Offers {
    std::uint8_t value[3];
    int error[3];
    int base;
    int baseError;
};

// The value of least error, the lowest of equals; selections, not
// branches, as the least is anywhere.
void bestValue(const std::uint16_t (&errors)[16], std::uint8_t& value, int& error)
{
    int best = 0;
    for (int v = 1; v < 16; ++v) best = errors[v] < errors[best] ? v : best;
    value = static_cast<std::uint8_t>(best);
    error = errors[best];
}

// The base colour of a half (0 dark, 1 bright) nearest the source.
int nearestBase(const PixelErrors& errors, int half)
{
    int low = 5 * half, high = low + 10, index = 8 * half;
    for (int c = 0; c < 3; ++c) index += errors.component[c][high] < errors.component[c][low] ? 4 >> c : 0;
    return index;
}

Offers offersOf(const PixelErrors& errors)
{
    Offers offers;
    for (int c = 0; c < 3; ++c) bestValue(errors.component[c], offers.value[c], offers.error[c]);
    int dark = nearestBase(errors, 0), bright = nearestBase(errors, 1);
    int darkError = shownError(errors, BasePalette[dark]), brightError = shownError(errors, BasePalette[bright]);
    offers.base = brightError < darkError ? bright : dark;
    offers.baseError = brightError < darkError ? brightError : darkError;
    return offers;
}

}  // namespace

// Ties go to the base colour, then to green, red, blue, as greedy's order.
void codePixelByPixel(const RowErrors& errors, int width, CodeRow& codes, ShownRow& shown)
{
    Rgb4 colour{0, 0, 0};  // the border, left of column 0
    for (int x = 0; x < width; ++x) {
        const auto& e = errors.pixel[x].component;
        Offers offers = offersOf(errors.pixel[x]);
        int red = e[componentRed][colour.red], green = e[componentGreen][colour.green], blue = e[componentBlue][colour.blue];
        int setGreen = red + offers.error[componentGreen] + blue, setRed = offers.error[componentRed] + green + blue,
            setBlue = red + green + offers.error[componentBlue];
        if (offers.baseError <= setGreen && offers.baseError <= setRed && offers.baseError <= setBlue) {
            codes.code[x] = static_cast<HamCode>(offers.base);
            colour = BasePalette[offers.base];
        } else if (setGreen <= setRed && setGreen <= setBlue) {
            codes.code[x] = static_cast<HamCode>(hamSetGreen | offers.value[componentGreen]);
            colour.green = offers.value[componentGreen];
        } else if (setRed <= setBlue) {
            codes.code[x] = static_cast<HamCode>(hamSetRed | offers.value[componentRed]);
            colour.red = offers.value[componentRed];
        } else {
            codes.code[x] = static_cast<HamCode>(hamSetBlue | offers.value[componentBlue]);
            colour.blue = offers.value[componentBlue];
        }
        shown.pixel[x] = colour;
    }
}
