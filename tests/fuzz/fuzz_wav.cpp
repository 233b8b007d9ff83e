// Any bytes as a WAV: the header read at its fixed offsets and three
// frames' samples cut from it, for a frame rate taken from the first byte.

#include "audio/wav_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    auto frameRate = static_cast<std::int16_t>(1 + data[0]);
    ByteFile wav{};
    adoptStream(wav, size == 1 ? std::fopen("/dev/null", "rb") : fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb"),
                "sound in memory");
    WavHeader header = readWavHeader(wav, frameRate);
    const AudioInfo& audio = header.audio;
    if (audio.samplesPerFrame < 0 || audio.samplesPerFrame % 2 != 0) std::abort();
    static AudioBlock left, right;
    for (int frame = 0; frame < 3; ++frame) readFrameAudio(wav, audio, left, right);
    closeFile(wav);
    return 0;
}
