#pragma once
// Movies, sounds and the Tarvex bytes they must give, for the end-to-end tests.

#include "encoder/picture.h"
#include "format/tarvex_format.h"
#include "riff/riff_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// 320 x height RGB555 words, row 0 at the top.
using Picture = std::vector<std::uint16_t>;
// 320 x height reduced colours, row 0 at the top.
using Components = std::vector<Rgb4>;

// The 5-bit components as one RGB555 word; each taken modulo 32.
std::uint16_t rgb555(int red, int green, int blue);
// rowPixels words as the bytes of a movie row: two a pixel, low byte first.
void putRowBytes(const std::uint16_t* words, std::uint8_t* row);
Picture flatPicture(int height, std::uint16_t word);
// Gradients, edges and odd 5-bit values, different for every seed.
Picture patternPicture(int height, int seed);

// A movie of the given frames, each one "00dc" chunk, in one movi list.
Bytes simpleMovie(const MovieHeader& header, const std::vector<Picture>& frames);

// Every row of a picture reduced as the converter reduces it, with its own
// row index for the dithering.
Components reducedPicture(const Picture& picture, int height, bool dither);
// The colours a HAM6 display shows for the coded picture, as the coder
// hands them on.
Components shownColours(const Picture& picture, int height, bool dither);

// A Tarvex file from a header and record bytes.
Bytes tarvexFile(const TarvexHeader& header, const Bytes& records);

// The Tarvex bytes as the converter must write them.
Bytes expectedFileHeader(int samplesPerFrame, int period, int channels, int height);
Bytes expectedPicture(const Picture& picture, int height, bool dither);
// Reduced colours as HAM6 bitplane rows, top row first.
Bytes codedPicture(const Components& components, int height);
// Frame f's audio blocks from a WAV file's bytes: samples from byte 50, zero
// past the end, top bit flipped; left block, then right block for stereo.
Bytes expectedAudio(const Bytes& wav, int frame, int samplesPerFrame, bool stereo);

void append(Bytes& to, const Bytes& more);

}  // namespace testsupport
