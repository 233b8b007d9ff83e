#pragma once
// HAM6 coding of a group of rows side by side, as the frame loops code them.
// Within a row every step waits on the colour that the step before it shows;
// the rows of a group are independent. So a vector holds one component of
// one column of every row of the group, a byte a row, and one vector step
// codes that column for all of them. The step decides by arithmetic what
// encodeHamStep finds in its table, which a vector could only gather lane by
// lane.

#include "encoder/ham_encoder.h"

#include <cstdint>

// The shown colour of every column of a group, component by component:
// red[x][r] for column x of row r.
struct GroupShownColours {
    std::uint8_t red[rowPixels][hamRowsTogether];
    std::uint8_t green[rowPixels][hamRowsTogether];
    std::uint8_t blue[rowPixels][hamRowsTogether];
};

// Codes the hamRowsTogether rows, each as encodeHamRow codes it; with
// `shown`, the shown colours go there.
void encodeHamGroup(const LaneRow* rows, CodeRow* out, GroupShownColours* shown);

// The forms encodeHamGroup picks from, for the tests: sixteen rows to a
// vector, which every compiler target has, and 32 for AVX2.
void encodeHamGroupPortable(const LaneRow* rows, CodeRow* out, GroupShownColours* shown);
void encodeHamGroupAvx2(const LaneRow* rows, CodeRow* out, GroupShownColours* shown);

// Vectors of bytes, one a row, and the same bytes signed for comparisons.
typedef std::uint8_t HamBytes16 __attribute__((vector_size(16)));
typedef std::int8_t HamSignedBytes16 __attribute__((vector_size(16)));

template <class Bytes>
struct ShownBytes {
    Bytes red, green, blue;
};

// |a - b| of components, 0 to 15.
template <class Bytes>
[[gnu::always_inline]] inline Bytes componentDistance(Bytes a, Bytes b)
{
    return (a > b ? a : b) - (a < b ? a : b);
}

// One column of every row of a group: the running colours take their step,
// and the result is each row's code. The same choice as the table's: blue
// when it is strictly farthest, else red when it is at least as far as blue
// and farther than green, else green; white and black are shown whole and
// take their base codes.
template <class Bytes, class Signed>
[[gnu::always_inline]] inline Bytes hamByteStep(Bytes red, Bytes green, Bytes blue, ShownBytes<Bytes>& shown)
{
    auto signedOf = [](Bytes v) { return reinterpret_cast<Signed>(v); };
    Signed toRed = signedOf(componentDistance(red, shown.red)), toGreen = signedOf(componentDistance(green, shown.green)),
           toBlue = signedOf(componentDistance(blue, shown.blue));
    // Masks of all ones or none, chosen by their sign, which the
    // processor's selection instructions take as they stand.
    Signed blueOverRed = toBlue > toRed;
    Signed setsBlue = blueOverRed & (toBlue > toGreen);
    Signed setsRed = (toRed > toGreen) & ~blueOverRed;
    Signed forced = signedOf((red | green | blue) == 0) | signedOf((red & green & blue) == 15);
    shown.blue = (setsBlue | forced) < 0 ? blue : shown.blue;
    shown.red = (setsRed | forced) < 0 ? red : shown.red;
    shown.green = ((setsBlue | setsRed) & ~forced) < 0 ? shown.green : green;
    Bytes code = setsBlue < 0 ? (blue | hamSetBlue) : setsRed < 0 ? (red | hamSetRed) : (green | hamSetGreen);
    return forced < 0 ? red : code;  // white's base code 15 is its red, black's 0 too
}
