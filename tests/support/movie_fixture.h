#pragma once
// Movies, sounds and the Tarvex bytes they must give, for the end-to-end tests.

#include "encoder/picture.h"
#include "riff/riff_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// 320 x height RGB555 words, row 0 at the top.
using Picture = std::vector<std::uint16_t>;
// 320 x height reduced colours, row 0 at the top.
using Components = std::vector<Rgb4>;

std::uint16_t rgb555(int red, int green, int blue);
Picture flatPicture(int height, std::uint16_t word);
// Gradients, edges and odd 5-bit values, different for every seed.
Picture patternPicture(int height, int seed);

// A movie of the given frames, each one "00dc" chunk, in one movi list.
Bytes simpleMovie(const MovieHeader& header, const std::vector<Picture>& frames);

// The Tarvex bytes as the converter must write them.
Bytes expectedFileHeader(int samplesPerFrame, int period, int channels, int height);
Bytes expectedPicture(const Picture& picture, int height, bool dither);
// Reduced colours as HAM6 bitplane rows, top row first.
Bytes codedPicture(const Components& components, int height);
// Frame f's audio blocks from a WAV file's bytes: samples from byte 50, zero
// past the end, top bit flipped; left block, then right block for stereo.
Bytes expectedAudio(const Bytes& wav, int frame, int samplesPerFrame, bool stereo);

void append(Bytes& to, const Bytes& more);

// A scratch folder with the files of one conversion.
struct Workspace {
    std::string folder;
    std::string path(const std::string& name) const { return folder + "/" + name; }
};
Workspace makeWorkspace();
