#pragma once
// HAM6 coding of one row, greedily from left to right: column 0 takes a base
// colour, every later column either a base colour (white, black) or a change
// of the one component farthest from the colour the display shows so far.

#include "encoder/picture.h"

#include <cstdlib>

// The 16 fixed base colours: bit 3 of the index picks the half (0/10 or
// 5/15), bits 2, 1, 0 raise red, green, blue. Files do not carry them.
inline constexpr Rgb4 BasePalette[16] = {
    {0, 0, 0},   {0, 0, 10},  {0, 10, 0},  {0, 10, 10},  {10, 0, 0},  {10, 0, 10},  {10, 10, 0},  {10, 10, 10},
    {5, 5, 5},   {5, 5, 15},  {5, 15, 5},  {5, 15, 15},  {15, 5, 5},  {15, 5, 15},  {15, 15, 5},  {15, 15, 15},
};

// The base colour that column 0 takes for a pixel.
int baseColourIndex(Rgb4 pixel);

// The code for one pixel after column 0, updating the shown colour. White
// and black take their base colour; otherwise the component farthest from
// the shown colour is set, equal distances going to green before red
// before blue.
inline HamCode encodeHamPixel(Rgb4 pixel, Rgb4& shown)
{
    if ((pixel.red & pixel.green & pixel.blue) == 15 || (pixel.red | pixel.green | pixel.blue) == 0) {
        shown = pixel;
        return static_cast<HamCode>(pixel.red);  // base colour 15 or 0
    }
    int dr = std::abs(pixel.red - shown.red);
    int dg = std::abs(pixel.green - shown.green);
    int db = std::abs(pixel.blue - shown.blue);
    if (db > dg && db > dr) {
        shown.blue = pixel.blue;
        return static_cast<HamCode>(hamSetBlue | pixel.blue);
    }
    if (dr >= db && dr > dg) {
        shown.red = pixel.red;
        return static_cast<HamCode>(hamSetRed | pixel.red);
    }
    shown.green = pixel.green;
    return static_cast<HamCode>(hamSetGreen | pixel.green);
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
    int base = baseColourIndex(Rgb4{row.red[0], row.green[0], row.blue[0]});
    Rgb4 shown = BasePalette[base];
    out.code[0] = static_cast<HamCode>(base);
    shownColour(0, shown);
    for (int x = 1; x < rowPixels; ++x) {
        out.code[x] = encodeHamPixel(Rgb4{row.red[x], row.green[x], row.blue[x]}, shown);
        shownColour(x, shown);
    }
}

inline void encodeHamRow(const ComponentRow& row, CodeRow& out) { encodeHamRow(row, out, IgnoreShownColours{}); }
