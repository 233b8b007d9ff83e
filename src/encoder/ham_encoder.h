#pragma once
// HAM6 coding of rows, each greedily from left to right: column 0 takes a base
// colour, every later column either a base colour (white, black) or a change
// of the one component farthest from the colour the display shows so far.

#include "encoder/picture.h"

#include <array>
#include <type_traits>

// The 16 fixed base colours: bit 3 of the index picks the half (0/10 or
// 5/15), bits 2, 1, 0 raise red, green, blue. Files do not carry them.
inline constexpr Rgb4 BasePalette[16] = {
    {0, 0, 0},   {0, 0, 10},  {0, 10, 0},  {0, 10, 10},  {10, 0, 0},  {10, 0, 10},  {10, 10, 0},  {10, 10, 10},
    {5, 5, 5},   {5, 5, 15},  {5, 15, 5},  {5, 15, 15},  {15, 5, 5},  {15, 5, 15},  {15, 15, 5},  {15, 15, 15},
};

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
inline unsigned valueMask(unsigned shift) { return 15u << shift; }

// The row's passes over whole rows work on bytes, so that the compiler's
// vectors hold 16 pixels.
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
// Selections rather than branches, so that whole rows go as vectors.
inline HamCode hamCode(Rgb4 pixel, std::uint8_t shift)
{
    bool blue = shift == 0, red = shift == 10;
    std::uint8_t control = blue ? hamSetBlue : red ? hamSetRed : hamSetGreen;
    std::uint8_t value = blue ? pixel.blue : red ? pixel.red : pixel.green;
    return isWhiteOrBlack(pixel) ? pixel.red : static_cast<HamCode>(control | value);
}

// A receiver for callers that do not look at the shown colours.
struct IgnoreShownColours {
    void operator()(int, int, Rgb4) const {}
};

// Rows coded together: each row's running colour starts afresh, so the
// steps of several rows overlap where one row's steps must wait on each
// other.
inline constexpr int hamRowsTogether = 4;

// The row in biased lanes, and each pixel's forced values.
struct HamRowLanes {
    std::uint16_t biased[rowPixels];
    std::uint16_t forced[rowPixels];
};

inline void prepareHamRow(const ComponentRow& row, HamRowLanes& out)
{
    for (int x = 0; x < rowPixels; ++x) {
        Rgb4 pixel{row.red[x], row.green[x], row.blue[x]};
        out.biased[x] = static_cast<std::uint16_t>(toLanes(pixel) | laneBias);
        out.forced[x] = static_cast<std::uint16_t>(forcedLanes(pixel));
    }
}

// Column 0 takes its base colour, which the row's shown colour starts from.
inline unsigned startHamRow(const ComponentRow& row, CodeRow& out)
{
    int base = baseColourIndex(Rgb4{row.red[0], row.green[0], row.blue[0]});
    out.code[0] = static_cast<HamCode>(base);
    return toLanes(BasePalette[base]);
}

// Every column but 0 from the shifts its steps chose. The codes never
// share memory with the row or the shifts (__restrict says so), which lets
// the compiler work the whole row as vectors, column 0 with it, whose base
// code is put back behind.
inline void putHamCodes(const ComponentRow& row, const std::uint8_t (&shifts)[rowPixels], HamCode* __restrict codes)
{
    HamCode base = codes[0];
    for (int x = 0; x < rowPixels; ++x) codes[x] = hamCode(Rgb4{row.red[x], row.green[x], row.blue[x]}, shifts[x]);
    codes[0] = base;
}

// Codes Rows rows and hands each column's shown colour to the receiver,
// (row, column, colour), row by row once the codes are made, each row
// column 0 first. The receiver is called inline, so the loop costs no call
// through a pointer. The running colours are the one step that must go pixel by
// pixel; the lanes before them and the codes after them are worked on
// whole rows, which the compiler vectorises.
template <int Rows, class Receiver>
void encodeHamRows(const ComponentRow* rows, CodeRow* out, Receiver&& shownColour)
{
    // The shown colours are noted in the chain and handed on afterwards, so
    // the receiver's work stays out of it.
    constexpr bool handsOn = !std::is_same_v<std::remove_cvref_t<Receiver>, IgnoreShownColours>;
    HamRowLanes lanes[Rows];
    std::uint8_t shifts[Rows][rowPixels];
    std::uint16_t shownLanes[handsOn ? Rows : 1][rowPixels];
    unsigned shown[Rows];
    for (int r = 0; r < Rows; ++r) {
        prepareHamRow(rows[r], lanes[r]);
        shown[r] = startHamRow(rows[r], out[r]);
        shifts[r][0] = 0;  // column 0 has its base code
        if constexpr (handsOn) shownLanes[r][0] = static_cast<std::uint16_t>(shown[r]);
    }
    for (int x = 1; x < rowPixels; ++x) {
#pragma GCC unroll 4
        for (int r = 0; r < Rows; ++r) {
            shifts[r][x] = static_cast<std::uint8_t>(encodeHamStep(lanes[r].biased[x], lanes[r].forced[x], shown[r]));
            if constexpr (handsOn) shownLanes[r][x] = static_cast<std::uint16_t>(shown[r]);
        }
    }
    for (int r = 0; r < Rows; ++r) {
        putHamCodes(rows[r], shifts[r], out[r].code);
        if constexpr (handsOn)
            for (int x = 0; x < rowPixels; ++x) shownColour(r, x, fromLanes(shownLanes[r][x]));
    }
}
