#pragma once
// HAM6 coding of a group of rows side by side, as the frame loops code them.
// Within a row every step waits on the colour that the step before it shows;
// the rows of a group are independent. So a vector holds one column of every
// row of the group, one lane a row, and one vector step codes that column
// for all of them. The step decides by arithmetic what encodeHamStep finds
// in its table, which a vector could only gather lane by lane.

#include "encoder/ham_encoder.h"

#include <cstdint>

// The shown colour of every column of a group, in lanes: lanes[x][r] for
// column x of row r.
struct GroupShownLanes {
    std::uint16_t lanes[rowPixels][hamRowsTogether];
};

// Codes the hamRowsTogether rows, each as encodeHamRow codes it; with
// `shown`, the shown colours go there.
void encodeHamGroup(const LaneRow* rows, CodeRow* out, GroupShownLanes* shown);

// The forms encodeHamGroup picks from, for the tests: eight lanes to a
// vector, which every compiler target has, and sixteen for AVX2.
void encodeHamGroupPortable(const LaneRow* rows, CodeRow* out, GroupShownLanes* shown);
void encodeHamGroupAvx2(const LaneRow* rows, CodeRow* out, GroupShownLanes* shown);

// Vectors of 16-bit lanes, and their signed counterparts for distances.
typedef std::uint16_t HamLanes8 __attribute__((vector_size(16)));
typedef std::int16_t HamDistances8 __attribute__((vector_size(16)));

template <class Lanes>
[[gnu::always_inline]] inline Lanes everyLane(unsigned value)
{
    return Lanes{} + static_cast<std::uint16_t>(value);
}

// |lane - 16|: how far a component of 16 + pixel - shown is from its colour.
template <class Distances, class Lanes>
[[gnu::always_inline]] inline Distances laneDistance(Lanes lane)
{
    Distances d = reinterpret_cast<Distances>(lane) - 16;
    Distances sign = d >> 15;
    return (d ^ sign) - sign;
}

// One column of every row of a group, the pixels in lanes without the bias:
// the running colours take their step, and the result is each lane's code.
// The same choice as the table's: blue when it is strictly farthest, else
// red when it is at least as far as blue and farther than green, else green;
// white and black are shown whole and take their base codes.
template <class Lanes, class Distances>
[[gnu::always_inline]] inline Lanes hamVectorStep(Lanes pixel, Lanes& shown)
{
    Lanes difference = (pixel | everyLane<Lanes>(laneBias)) - shown;
    auto red = laneDistance<Distances>(difference >> 10);
    auto green = laneDistance<Distances>(difference >> 5 & 31);
    auto blue = laneDistance<Distances>(difference & 31);
    auto setsBlue = reinterpret_cast<Lanes>((blue > green) & (blue > red));
    auto setsRed = reinterpret_cast<Lanes>((red >= blue) & (red > green)) & ~setsBlue;
    auto setsGreen = ~(setsBlue | setsRed);
    auto forced = reinterpret_cast<Lanes>((pixel == 0) | (pixel == everyLane<Lanes>(laneValues)));
    constexpr unsigned blueValue = valueMask(0), redValue = valueMask(10), greenValue = valueMask(5);
    Lanes taken = (setsBlue & everyLane<Lanes>(blueValue)) | (setsRed & everyLane<Lanes>(redValue)) |
                  (setsGreen & everyLane<Lanes>(greenValue)) | (forced & everyLane<Lanes>(laneValues));
    shown ^= (shown ^ pixel) & taken;
    Lanes code = (setsBlue & (everyLane<Lanes>(hamSetBlue) | (pixel & 15))) |
                 (setsRed & (everyLane<Lanes>(hamSetRed) | pixel >> 10)) |
                 (setsGreen & (everyLane<Lanes>(hamSetGreen) | (pixel >> 5 & 15)));
    return (forced & pixel >> 10) | (~forced & code);
}
