// Movies converted by the real tarvconv decode to exactly the colours the
// encoder handed its receiver, and to the WAV's sound.

#include "tarvplay_support.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

struct RoundTrip {
    TestMovie movie;
    bool dither;
};

void PrintTo(const RoundTrip& c, std::ostream* out)
{
    *out << c.movie.frames << " frames, " << c.movie.sampleRate << " Hz" << (c.movie.topDown ? ", top-down" : "");
}

class TarvconvRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(TarvconvRoundTrip, EveryPixelIsTheShownColourAndTheSoundIsTheWav)
{
    const RoundTrip& c = GetParam();
    ConvertedMovie converted = convertTestMovie(c.movie, c.dither);
    DecodedFile decoded = decodeTarvexBytes(readFileBytes(converted.tarvex));
    ASSERT_EQ(decoded.layout.cutBytes, 0);
    ASSERT_EQ(decoded.layout.wholeRecords, c.movie.frames);
    ASSERT_EQ(decoded.header.height, c.movie.height);

    for (int f = 0; f < c.movie.frames; ++f) {
        Components expected = shownColours(converted.frames[f], c.movie.height, c.dither);
        const Components& actual = decoded.pictures[f];
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "frame " << f << ", x " << i % rowPixels << ", y " << i / rowPixels
                                              << ": expected " << describeColour(expected[i]) << ", got "
                                              << describeColour(actual[i]);
    }

    // Frame f holds the WAV's bytes from 50 + f * samples per frame * blocks, top bit flipped.
    std::size_t at = 50;
    for (int f = 0; f < c.movie.frames; ++f) {
        const Bytes& sound = decoded.sounds[f];
        ASSERT_EQ(sound.size(), static_cast<std::size_t>(decoded.header.samplesPerFrame * c.movie.channels));
        Bytes expected(converted.wavBytes.begin() + static_cast<std::ptrdiff_t>(at),
                       converted.wavBytes.begin() + static_cast<std::ptrdiff_t>(at + sound.size()));
        Bytes unsignedSound;
        for (std::uint8_t sample : sound) unsignedSound.push_back(sample ^ 0x80);
        ASSERT_EQ(firstDifference(expected, unsignedSound), "") << "frame " << f;
        at += sound.size();
    }
}

INSTANTIATE_TEST_SUITE_P(DitherAndChannels, TarvconvRoundTrip,
                         testing::Values(RoundTrip{{37, 3, false, 8000, 1}, true},
                                         RoundTrip{{37, 3, false, 8000, 1}, false},
                                         RoundTrip{{216, 2, true, 11025, 2}, true},
                                         RoundTrip{{216, 2, true, 11025, 2}, false}),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                             const RoundTrip& c = info.param;
                             return std::to_string(c.movie.height) + "Lines" + (c.movie.channels == 2 ? "Stereo" : "Mono") +
                                    (c.dither ? "Dithered" : "Plain");
                         });

}  // namespace
