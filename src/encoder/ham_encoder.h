#pragma once
// HAM6 coding of one row, greedily from left to right: column 0 takes a base
// colour, every later column either a base colour (white, black) or a change
// of the one component farthest from the colour the display shows so far.

#include "encoder/picture.h"

#include <array>


// The 16 fixed base colours: bit 3 of the index picks the half (0/10 or
// 5/15), bits 2, 1, 0 raise red, green, blue. Files do not carry them.
inline constexpr Rgb4 BasePalette[16] = {
    {0, 0, 0},   {0, 0, 10},  {0, 10, 0},  {0, 10, 10},  {10, 0, 0},  {10, 0, 10},  {10, 10, 0},  {10, 10, 10},
    {5, 5, 5},   {5, 5, 15},  {5, 15, 5},  {5, 15, 15},  {15, 5, 5},  {15, 5, 15},  {15, 15, 5},  {15, 15, 15},
};

// The base colour that column 0 takes for a pixel.
int baseColourIndex(Rgb4 pixel);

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

struct HamChoice {
    std::uint16_t lanes;    // the lane the code sets
    std::uint8_t shift;     // of that lane
    std::uint8_t control;   // bits 5-4 of the code
};

inline constexpr HamChoice hamChoices[3] = {
    {0x001F, 0, hamSetBlue},
    {0x7C00, 10, hamSetRed},
    {0x03E0, 5, hamSetGreen},
};

// For every biased difference, the component farthest from the shown
// colour; equal distances go to green before red before blue.
constexpr std::array<std::uint8_t, 1 << 15> makeHamChoiceTable()
{
    std::array<std::uint8_t, 1 << 15> table{};
    for (unsigned difference = 0; difference < table.size(); ++difference) {
        auto distance = [&](int shift) {
            int lane = static_cast<int>(difference >> shift & 31) - 16;
            return lane < 0 ? -lane : lane;
        };
        int dr = distance(10), dg = distance(5), db = distance(0);
        table[difference] = db > dg && db > dr ? 0 : dr >= db && dr > dg ? 1 : 2;
    }
    return table;
}
inline constexpr auto hamChoiceTable = makeHamChoiceTable();

inline bool isWhiteOrBlack(Rgb4 pixel)
{
    return ((pixel.red & pixel.green & pixel.blue) == 15) | ((pixel.red | pixel.green | pixel.blue) == 0);
}

// The code for a pixel after column 0 that is neither white nor black,
// both colours in lanes: it sets the component farthest from the shown
// colour, which changes to match.
inline HamCode encodeHamModify(unsigned pixel, unsigned& shown)
{
    const HamChoice& choice = hamChoices[hamChoiceTable[(pixel | laneBias) - shown]];
    shown = (shown & ~unsigned{choice.lanes}) | (pixel & choice.lanes);
    return static_cast<HamCode>(choice.control | (pixel & choice.lanes) >> choice.shift);
}

// A receiver for callers that do not look at the shown colours.
struct IgnoreShownColours {
    void operator()(int, Rgb4) const {}
};

// Codes a row and hands each column's shown colour to the receiver as soon
// as the column is coded, column 0 first. The receiver is called inline, so
// the row loop costs no call through a pointer.
template <class Receiver>
void encodeHamRow(const ComponentRow& row, CodeRow& out, Receiver&& shownColour)
{
    // The row in lanes and its white and black pixels are found first, in
    // one pass that the compiler vectorises; the running colour after them
    // is the one step that must go pixel by pixel.
    std::uint16_t lanes[rowPixels];
    bool whiteOrBlack[rowPixels];
    for (int x = 0; x < rowPixels; ++x) {
        Rgb4 pixel{row.red[x], row.green[x], row.blue[x]};
        lanes[x] = static_cast<std::uint16_t>(toLanes(pixel));
        whiteOrBlack[x] = isWhiteOrBlack(pixel);
    }
    int base = baseColourIndex(Rgb4{row.red[0], row.green[0], row.blue[0]});
    unsigned shown = toLanes(BasePalette[base]);
    out.code[0] = static_cast<HamCode>(base);
    shownColour(0, BasePalette[base]);
    for (int x = 1; x < rowPixels; ++x) {
        if (whiteOrBlack[x]) {
            shown = lanes[x];
            out.code[x] = row.red[x];  // base colour 15 or 0
        } else {
            out.code[x] = encodeHamModify(lanes[x], shown);
        }
        shownColour(x, fromLanes(shown));
    }
}

inline void encodeHamRow(const ComponentRow& row, CodeRow& out) { encodeHamRow(row, out, IgnoreShownColours{}); }
