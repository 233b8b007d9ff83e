#include "encoder/ham_encoder.h"

int baseColourIndex(Rgb4 pixel)
{
    // The low three bits decide between the dark half (0/10) and the bright
    // half (5/15); the top bit of each component picks its higher value.
    int lowBits = (pixel.red & 7) + (pixel.green & 7) + (pixel.blue & 7);
    int index = lowBits >= 13 ? 8 : 0;
    if (pixel.red & 8) index += 4;
    if (pixel.green & 8) index += 2;
    if (pixel.blue & 8) index += 1;
    return index;
}
