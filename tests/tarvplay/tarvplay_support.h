#pragma once
// Test movies converted by the real tarvconv, the colours the encoder says
// a HAM6 display shows for them, and Tarvex files decoded whole.

#include "encoder/picture.h"
#include "support/program_run.h"
#include "format/tarvex_decoder.h"

#include <string>
#include <vector>

struct TestMovie {
    int height;
    int frames;
    bool topDown;
    std::uint32_t sampleRate;
    std::uint16_t channels;
};

using Picture = std::vector<Rgb4>;  // 320 x height, top row first

struct ConvertedMovie {
    std::string folder, avi, wav, tarvex;
    Bytes wavBytes;
    std::vector<std::vector<std::uint16_t>> frames;  // RGB555 words, top row first
};

// Writes the movie's AVI and an 8-bit WAV long enough for every frame and
// converts them with tarvconv (25 frames per second).
ConvertedMovie convertTestMovie(const TestMovie& movie, bool dither);

// The shown colours that encodeHamRow hands its receiver for every row of
// a frame, each row reduced with its own row index as the converter does.
Picture expectedShownColours(const std::vector<std::uint16_t>& words, int height, bool dither);

struct DecodedFile {
    TarvexHeader header;
    RecordLayout layout;
    std::vector<Picture> pictures;
    std::vector<Bytes> sounds;  // signed samples as bytes, left and right interleaved
};

// Decodes a whole file with the decoder library; fails the test on a bad header.
DecodedFile decodeTarvexBytes(const Bytes& file);

// A Tarvex file from a header and record bytes.
Bytes tarvexFile(const TarvexHeader& header, const Bytes& records);

// The full path of a program on PATH, or "".
std::string findProgram(const std::string& name);

std::string describeColour(Rgb4 colour);
