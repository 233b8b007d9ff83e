#include "audio/wav_reader.h"

std::int16_t samplesPerFrameFor(std::int16_t sampleRate, std::int16_t frameRate)
{
    if (frameRate == 0) return 0;
    std::int32_t quotient = sampleRate / frameRate;
    if ((sampleRate % frameRate != 0) && ((sampleRate < 0) != (frameRate < 0))) --quotient;  // toward minus infinity
    return static_cast<std::int16_t>(quotient & 0x7FFE);  // even, and bits 1 to 14 only
}

std::int16_t periodFor(std::int16_t sampleRate)
{
    constexpr std::int32_t colourClock = 3579545;
    if (sampleRate == 0) return -32768;
    std::int32_t period = colourClock / sampleRate;
    if (colourClock % sampleRate != 0 && sampleRate < 0) --period;
    return period < -32768 || period > 32767 ? std::int16_t{-32768} : static_cast<std::int16_t>(period);
}

WavHeader readWavHeader(ByteFile& wav, std::int16_t frameRate)
{
    WavHeader header{};
    if (!wav.file || !idIs(readChunkId(wav), "RIFF")) {
        header.failure = WavFailure{WavFailureKind::noRiffHeader, "specified audio file doesn't have a RIFF header!"};
        return header;
    }
    AudioInfo& audio = header.audio;
    skipBytes(wav, 20);  // bytes 4 to 23
    audio.sampleRate = readLe16(wav);
    skipBytes(wav, 6);   // the high half of the rate, the byte rate
    audio.channels = readLe16(wav);
    skipBytes(wav, 16);  // bits per sample, data id and size, six bytes of a 44-byte header
    audio.samplesPerFrame = samplesPerFrameFor(audio.sampleRate, frameRate);
    audio.period = periodFor(audio.sampleRate);
    return header;
}

void signFrameSamples(const std::uint8_t* bytes, const AudioInfo& audio, std::int8_t* left, std::int8_t* right)
{
    int n = audio.samplesPerFrame;
    if (!isStereo(audio)) {
        for (int i = 0; i < n; ++i) left[i] = static_cast<std::int8_t>(bytes[i] ^ 0x80);
        return;
    }
    for (int i = 0; i < n; ++i) {
        left[i] = static_cast<std::int8_t>(bytes[2 * i] ^ 0x80);
        right[i] = static_cast<std::int8_t>(bytes[2 * i + 1] ^ 0x80);
    }
}

void readFrameAudio(ByteFile& wav, const AudioInfo& audio, std::int8_t* left, std::int8_t* right)
{
    // Samples past the end of the WAV read as 0 and so become -128.
    std::uint8_t bytes[2 * maxSamplesPerFrame];
    int n = audio.samplesPerFrame;
    readBytes(wav, bytes, static_cast<std::size_t>(isStereo(audio) ? 2 * n : n));
    signFrameSamples(bytes, audio, left, right);
}
