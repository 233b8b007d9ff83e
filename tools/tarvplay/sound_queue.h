#pragma once
// The player's sound: signed 8-bit samples, one or two channels, queued to
// the audio device a few frames ahead of the pictures.

#include "format/tarvex_decoder.h"

#include <cstdint>
#include <string>

namespace tarvplay {

struct SoundQueue {
    std::uint32_t device;  // 0 while closed
};

// False with SDL's reason when no audio device takes the format.
bool openSoundQueue(SoundQueue& queue, int sampleRate, int channels, std::string& error);
void queueSound(SoundQueue& queue, const DecodedSound& sound);

// Silences the device and drops what is queued; resuming plays what is queued next.
void stopSound(SoundQueue& queue);
void resumeSound(SoundQueue& queue);
void closeSoundQueue(SoundQueue& queue);

}  // namespace tarvplay
