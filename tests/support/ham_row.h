#pragma once
// One row coded alone, the way the tests look at the coder's codes and
// shown colours row by row; the converters code rows in groups.

#include "encoder/ham_encoder.h"

// The receiver is given (column, colour).
template <class Receiver>
void encodeHamRow(const ComponentRow& row, CodeRow& out, Receiver&& shownColour)
{
    encodeHamRows<1>(&row, &out, [&](int, int x, Rgb4 c) { shownColour(x, c); });
}

inline void encodeHamRow(const ComponentRow& row, CodeRow& out) { encodeHamRows<1>(&row, &out, IgnoreShownColours{}); }
