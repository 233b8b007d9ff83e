#pragma once
// HAM6 coding of rows, each greedily from left to right: column 0 takes a base
// colour, every later column either a base colour (white, black) or a change
// of the one component farthest from the colour the display shows so far.

#include "encoder/picture.h"

#include <array>

// The base colour that column 0 takes for a pixel. The low three bits
// decide between the dark half (0/10) and the bright half (5/15); the top
// bit of each component picks its higher value.
inline int baseColourIndex(Rgb4 pixel)
{
    int lowBits = (pixel.red & 7) + (pixel.green & 7) + (pixel.blue & 7);
    int index = lowBits >= 13 ? 8 : 0;
    if (pixel.red & 8) index += 4;
    if (pixel.green & 8) index += 2;
    if (pixel.blue & 8) index += 1;
    return index;
}

// The coder holds a colour in 5-bit lanes, red in bits 10-14, green in 5-9,
// blue in 0-4, each lane 0 to 15. Adding 16 to every lane of a pixel and
// subtracting the shown colour then gives 16 + pixel - shown in each lane
// without a borrow between lanes: one number that says all three
// distances, and so which component the code sets.
inline unsigned toLanes(Rgb4 c) { return unsigned{c.red} << 10 | unsigned{c.green} << 5 | c.blue; }
inline Rgb4 fromLanes(unsigned lanes)
{
    return Rgb4{static_cast<std::uint8_t>(lanes >> 10), static_cast<std::uint8_t>(lanes >> 5 & 31),
                static_cast<std::uint8_t>(lanes & 31)};
}
inline constexpr unsigned laneBias = 16u << 10 | 16u << 5 | 16u;

// For every biased difference, the shift of the lane farthest from the
// shown colour: 0 for blue, 10 for red, 5 for green; equal distances go to
// green before red before blue. Giving the shift itself keeps the running
// colour's step short: table, mask, merge.
constexpr std::array<std::uint8_t, 1 << 15> makeHamShiftTable()
{
    std::array<std::uint8_t, 1 << 15> table{};
    for (unsigned difference = 0; difference < table.size(); ++difference) {
        auto distance = [&](int shift) {
            int lane = static_cast<int>(difference >> shift & 31) - 16;
            return lane < 0 ? -lane : lane;
        };
        int dr = distance(10), dg = distance(5), db = distance(0);
        table[difference] = db > dg && db > dr ? 0 : dr >= db && dr > dg ? 10 : 5;
    }
    return table;
}
inline constexpr auto hamShiftTable = makeHamShiftTable();

// A component's value is the low four bits of its lane; the shown colour
// keeps bit 4 of every lane clear, the biased pixel keeps the bias there.
inline constexpr unsigned laneValues = 15u << 10 | 15u << 5 | 15u;
constexpr unsigned valueMask(unsigned shift) { return 15u << shift; }

inline bool isWhiteOrBlack(Rgb4 pixel)
{
    auto all = static_cast<std::uint8_t>(pixel.red & pixel.green & pixel.blue);
    auto any = static_cast<std::uint8_t>(pixel.red | pixel.green | pixel.blue);
    return all == 15 || any == 0;
}

// White and black are shown whole, whatever lane the step chose.
inline unsigned forcedLanes(Rgb4 pixel) { return isWhiteOrBlack(pixel) ? laneValues : 0; }

// One pixel after column 0, given in lanes with laneBias added: returns the
// shift of the lane its code sets, and the shown colour takes that lane's
// value from the pixel, and every value that `forced` holds besides.
inline unsigned encodeHamStep(unsigned biasedPixel, unsigned forced, unsigned& shown)
{
    unsigned shift = hamShiftTable[biasedPixel - shown];
    shown ^= (shown ^ biasedPixel) & (valueMask(shift) | forced);
    return shift;
}

// The code of a pixel after column 0 from the shift its step chose. White
// and black take their base colours, 15 and 0, whatever the step chose.
inline HamCode hamCode(Rgb4 pixel, std::uint8_t shift)
{
    bool blue = shift == 0, red = shift == 10;
    std::uint8_t control = blue ? hamSetBlue : red ? hamSetRed : hamSetGreen;
    std::uint8_t value = blue ? pixel.blue : red ? pixel.red : pixel.green;
    return isWhiteOrBlack(pixel) ? pixel.red : static_cast<HamCode>(control | value);
}

// Column 0 takes its base colour, which the row's shown colour starts from.
inline unsigned startHamRow(const ComponentRow& row, CodeRow& out)
{
    int base = baseColourIndex(Rgb4{row.red[0], row.green[0], row.blue[0]});
    out.code[0] = static_cast<HamCode>(base);
    return toLanes(BasePalette[base]);
}

// One row, pixel by pixel, handing the receiver (column, shown colour) as
// soon as a column is coded, column 0 first: the plain form, which the tests
// hold the frame loops' coder of whole row groups (ham_row_group.h) to.
template <class Receiver>
void encodeHamRow(const ComponentRow& row, CodeRow& out, Receiver&& shownColour)
{
    unsigned shown = startHamRow(row, out);
    shownColour(0, fromLanes(shown));
    for (int x = 1; x < rowPixels; ++x) {
        Rgb4 pixel{row.red[x], row.green[x], row.blue[x]};
        unsigned shift = encodeHamStep(toLanes(pixel) | laneBias, forcedLanes(pixel), shown);
        out.code[x] = hamCode(pixel, static_cast<std::uint8_t>(shift));
        shownColour(x, fromLanes(shown));
    }
}

inline void encodeHamRow(const ComponentRow& row, CodeRow& out)
{
    encodeHamRow(row, out, [](int, Rgb4) {});
}

// Rows that the frame loops hand the coder at once: each row's running
// colour starts afresh, so the rows of a group are coded side by side.
inline constexpr int hamRowsTogether = 32;
