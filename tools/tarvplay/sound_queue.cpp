#include "tarvplay/sound_queue.h"

#include <SDL.h>

namespace tarvplay {

// About a fiftieth of a second, a power of two: short device buffers keep
// the sound close to the pictures.
static Uint16 deviceBufferSamples(int sampleRate)
{
    Uint16 samples = 64;
    while (samples < 4096 && 2 * samples <= sampleRate / 50) samples = static_cast<Uint16>(2 * samples);
    return samples;
}

bool openSoundQueue(SoundQueue& queue, int sampleRate, int channels, std::string& error)
{
    queue.device = 0;
    // SDL's own handlers would turn SIGINT and SIGTERM into quit events,
    // which no one reads while the window is the X library's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S8;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = deviceBufferSamples(sampleRate);
    SDL_AudioSpec got;
    queue.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (queue.device != 0) return true;
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

void queueSound(SoundQueue& queue, const DecodedSound& sound)
{
    if (queue.device != 0 && sound.count > 0)
        SDL_QueueAudio(queue.device, sound.samples, static_cast<Uint32>(sound.count));
}

void stopSound(SoundQueue& queue)
{
    if (queue.device == 0) return;
    SDL_PauseAudioDevice(queue.device, 1);
    SDL_ClearQueuedAudio(queue.device);
}

void resumeSound(SoundQueue& queue)
{
    if (queue.device != 0) SDL_PauseAudioDevice(queue.device, 0);
}

void closeSoundQueue(SoundQueue& queue)
{
    if (queue.device == 0) return;
    SDL_CloseAudioDevice(queue.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    queue.device = 0;
}

}  // namespace tarvplay
