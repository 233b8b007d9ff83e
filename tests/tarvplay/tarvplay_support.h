#pragma once
// Test movies converted by the real tarvconv, the colours the encoder says
// a HAM6 display shows for them, and Tarvex files decoded whole.

#include "encoder/picture.h"
#include "format/tarvex_decoder.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"

#include <string>
#include <vector>

namespace testsupport {

struct TestMovie {
    int height;
    int frames;
    bool topDown;
    std::uint32_t sampleRate;
    std::uint16_t channels;
};

struct ConvertedMovie {
    ScratchFolder space;
    std::string avi, wav, tarvex;
    Bytes wavBytes;
    std::vector<Picture> frames;
};

// Writes the movie's AVI and an 8-bit WAV long enough for every frame and
// converts them with tarvconv (25 frames per second).
ConvertedMovie convertTestMovie(const TestMovie& movie, bool dither);

struct DecodedFile {
    TarvexHeader header;
    RecordLayout layout;
    std::vector<Components> pictures;
    std::vector<Bytes> sounds;  // signed samples as bytes, left and right interleaved
};

// Decodes a whole file with the decoder library; fails the test on a bad header.
DecodedFile decodeTarvexBytes(const Bytes& file);

std::string describeColour(Rgb4 colour);

// The first pixel of a picture shown at width x height (RGB bytes, as a PNG
// or a captured window holds it) that is not the colour, at 17 x v, of the
// decoded pixel under its centre; "" when there is none. Where the centre
// falls within `slack` of a pixel's edge, the pixel on either side will do,
// as a server's fixed-point scaling may take either.
std::string firstMisshownPixel(const Bytes& rgb, int width, int height, const Components& decoded, double slack);

}  // namespace testsupport
