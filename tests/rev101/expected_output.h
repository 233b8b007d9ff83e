#pragma once
// Movies, sounds and the Tarvex bytes they must give, built for the tests
// of revision 1.01 from the file layout and the encoder's own parts.

#include "encoder/picture.h"
#include "support/program_run.h"

#include <cstdint>
#include <string>
#include <vector>

using Picture = std::vector<std::uint16_t>;  // 320 x height RGB555 words, top row first
using Components = std::vector<Rgb4>;        // 320 x height, top row first

std::uint16_t word555(int red, int green, int blue);

// Random pixels whose 5-bit components are all even: no rounding applies.
Picture evenPicture(int height, unsigned seed);
Components truncatedPicture(const Picture& picture);

// A movie of frame chunks "00dc", one per picture.
Bytes movieOf(const MovieHeader& header, const std::vector<Picture>& frames);

// The 14 header bytes.
Bytes fileHeader(int samplesPerFrame, int period, int channels, int height);

// A frame's picture as HAM6 bitplane rows, top row first.
Bytes codedPicture(const Components& components, int height);

// Frame f's audio blocks as they follow the picture: the WAV's bytes from
// offset 50 with the top bit flipped (0 past the end, so 0x80), the left
// block, and the right block when stereo.
Bytes frameAudio(const Bytes& wav, int frame, int samples, bool stereo);

void append(Bytes& to, const Bytes& bytes);

// Random bytes.
Bytes noise(std::size_t n, unsigned seed);

// ASCII letters in small letters, or in capitals.
std::string lowerCase(std::string text);
std::string upperCase(std::string text);
