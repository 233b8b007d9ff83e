#pragma once
#include "encoder/picture.h"

// Bit 7 - j of byte 40p + k is bit p of the code of pixel 8k + j.
void packPlaneRow(const CodeRow& codes, PlaneRow& out);

// Stores the packed row as row y of the frame.
inline void packPlaneRow(const CodeRow& codes, std::int16_t y, FrameImage& frame)
{
    packPlaneRow(codes, frame.rows[y]);
}

// The forms packPlaneRow picks from, for the tests: eight codes a step in
// a 64-bit word, and 32 a step for AVX2.
void packPlaneRowPortable(const CodeRow& codes, PlaneRow& out);
void packPlaneRowAvx2(const CodeRow& codes, PlaneRow& out);
