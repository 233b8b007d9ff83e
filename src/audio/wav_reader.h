#pragma once
// The sound track: an 8-bit WAV read at fixed offsets (sample rate at byte
// 24, block alignment as the channel count at byte 32, samples from byte 50
// on), cut into one block per channel and frame, made signed by flipping the
// top bit.

#include "format/tarvex_format.h"
#include "platform/byte_file.h"
#include "platform/console.h"

#include <cstdint>
#include <string>

struct AudioInfo {
    std::int16_t sampleRate;
    std::int16_t channels;  // 2 means two blocks per frame; anything else one
    std::int16_t samplesPerFrame;
    std::int16_t period;    // Paula period from the 3 579 545 Hz colour clock
};

inline constexpr int firstSampleOffset = 50;

struct AudioBlock {
    std::int8_t samples[maxSamplesPerFrame];
};

inline bool isStereo(const AudioInfo& audio) { return audio.channels == 2; }

// The two playback values from the WAV's rate and the movie's frame rate.
std::int16_t samplesPerFrameFor(std::int16_t sampleRate, std::int16_t frameRate);
std::int16_t periodFor(std::int16_t sampleRate);

// Asks for the WAV until a file beginning with "RIFF" is named; returns it
// positioned behind those four bytes. At the end of the answers the run
// ends (status 1). With stopOnUnusablePath (revision 1.01) an empty path or
// a missing directory is an error stop instead of a new question.
void openAudioFile(Console& console, ByteFile& wav, std::string& path, bool stopOnUnusablePath);

// Reads the two header values, prints them and derives the rest.
AudioInfo readWavHeader(ByteFile& wav, Console& console, std::int16_t frameRate);

// Reads one frame's samples into left and, for two channels, right; each
// holds samplesPerFrame samples.
void readFrameAudio(ByteFile& wav, const AudioInfo& audio, std::int8_t* left, std::int8_t* right);

inline void readFrameAudio(ByteFile& wav, const AudioInfo& audio, AudioBlock& left, AudioBlock& right)
{
    readFrameAudio(wav, audio, left.samples, right.samples);
}
