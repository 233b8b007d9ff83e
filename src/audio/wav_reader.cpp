#include "audio/wav_reader.h"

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

void readFrameAudio(ByteFile& wav, const AudioInfo& audio, std::int8_t* left, std::int8_t* right)
{
    // Samples past the end of the WAV read as 0 and so become -128.
    std::uint8_t bytes[2 * maxSamplesPerFrame];
    int n = audio.samplesPerFrame;
    readBytes(wav, bytes, static_cast<std::size_t>(isStereo(audio) ? 2 * n : n));
    signSamples(bytes, n, isStereo(audio), left, right);
}
