// The WAV header reader on its own: the values, or why the file is no WAV.

#include "audio/wav_reader.h"

#include "riff/riff_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

WavHeader readFromMemory(Bytes bytes, std::int16_t frameRate)
{
    ByteFile wav{};
    adoptStream(wav, fmemopen(bytes.data(), bytes.size(), "rb"), "sound in memory");
    WavHeader header = readWavHeader(wav, frameRate);
    closeFile(wav);
    return header;
}

TEST(ReadWavHeader, ValuesAndTheFramesShare)
{
    WavHeader header = readFromMemory(wavFile(11025, 2, Bytes(100, 0x80)), 25);
    EXPECT_EQ(header.failure.kind, WavFailureKind::none);
    EXPECT_EQ(header.audio.sampleRate, 11025);
    EXPECT_EQ(header.audio.channels, 2);
    EXPECT_EQ(header.audio.samplesPerFrame, 440);  // 441 made even
    EXPECT_EQ(header.audio.period, 324);
}

TEST(ReadWavHeader, NoRiffHeader)
{
    Bytes notRiff = wavFile(8000, 1, Bytes(10, 0));
    notRiff[3] = 'X';
    ByteFile none{};
    for (WavHeader header : {readFromMemory(notRiff, 25), readWavHeader(none, 25)}) {
        EXPECT_EQ(header.failure.kind, WavFailureKind::noRiffHeader);
        EXPECT_EQ(header.failure.text, "specified audio file doesn't have a RIFF header!");
    }
}

}  // namespace
