#pragma once
// The sound track: an 8-bit WAV read at fixed offsets ("RIFF" at byte 0,
// sample rate at byte 24, block alignment as the channel count at byte 32,
// samples from byte 50 on), cut into one block per channel and frame, made
// signed by flipping the top bit. Nothing here prints.

#include "format/tarvex_format.h"
#include "platform/byte_file.h"

#include <cstdint>
#include <string>

struct AudioInfo {
    std::int16_t sampleRate;
    std::int16_t channels;  // 2 means two blocks per frame; anything else one
    std::int16_t samplesPerFrame;
    std::int16_t period;    // Paula period from the 3 579 545 Hz colour clock
};

inline constexpr int firstSampleOffset = 50;

inline bool isStereo(const AudioInfo& audio) { return audio.channels == 2; }

enum class WavFailureKind { none, noRiffHeader };

struct WavFailure {
    WavFailureKind kind;
    std::string text;  // one line naming the cause
};

struct WavHeader {
    AudioInfo audio;  // valid when failure.kind is none
    WavFailure failure;
};

// Reads a freshly opened WAV (or none: file is null) from its first byte up
// to its first sample, and derives the playback values for the frame rate.
WavHeader readWavHeader(ByteFile& wav, std::int16_t frameRate);

// Reads one frame's samples into left and, for two channels, right; each
// holds samplesPerFrame samples.
void readFrameAudio(ByteFile& wav, const AudioInfo& audio, std::int8_t* left, std::int8_t* right);

inline void readFrameAudio(ByteFile& wav, const AudioInfo& audio, AudioBlock& left, AudioBlock& right)
{
    readFrameAudio(wav, audio, left.samples, right.samples);
}
