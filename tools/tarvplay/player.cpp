// tarvplay's player: one frame's way from the file to the window and the
// sound device, top to bottom:
//
//   playTarvex        here                      the checks, the window, the frame rate, the sound queue
//   obeyKeys          here                      the window's keys (commandForKey): pause, step, seek, quit
//   followClock       here                      the frame the clock has reached, from the start of the run
//   showFrame         here                      the frame's record read (readRecord, tarvplay/tarvex_file),
//                                               decoded (decodePicture, format/tarvex_decoder) to 0x00RRGGBB
//                                               pixels, shown at once (showPixelWindow, window/window)
//   queueSoundAhead   here                      the sound of the frames a little ahead (readRecordSound,
//                                               decodeSound) queued to SDL (queueSound, tarvplay/sound_queue)
//   waitBriefly       here                      sleeps until the next frame is due or a key may have come
//
// The record, the picture and the pixels are the Player's, made once.

#include "tarvplay/player.h"

#include "platform/key_poll.h"
#include "tarvplay/sound_queue.h"
#include "tarvplay/tarvplay_options.h"
#include "window/window.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <memory>

namespace tarvplay {

PlayerCommand commandForKey(int key)
{
    switch (key) {
    case 'q':
    case 'Q':
    case keyEscape:
    case keyClose: return PlayerCommand::quit;
    case ' ': return PlayerCommand::pauseOrResume;
    case keyLeft: return PlayerCommand::back;
    case keyRight: return PlayerCommand::forward;
    case keyDown: return PlayerCommand::minuteBack;
    case keyUp: return PlayerCommand::minuteForward;
    case keyHome: return PlayerCommand::first;
    case keyEnd: return PlayerCommand::last;
    case 'f':
    case 'F': return PlayerCommand::fullscreen;
    default: return PlayerCommand::none;
    }
}

double playbackFrameRate(const TarvexFile& tarvex, Console& errors)
{
    PlaybackRate rate = playbackRate(tarvex.header);
    if (rate.usable) return rate.framesPerSecond;
    char text[160];
    std::snprintf(text, sizeof text,
                  "period %d and %d samples per frame give no frame rate from 1 to 100 per second: "
                  "playing at %g frames per second without sound",
                  tarvex.header.period, tarvex.header.samplesPerFrame, fallbackFrameRate);
    warnOnFile(errors, tarvex.path, text);
    return fallbackFrameRate;
}

std::string playbackTime(double seconds)
{
    auto whole = static_cast<long long>(std::max(0.0, seconds));
    char text[32];
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

namespace {

// Seeking's steps while playing.
constexpr double shortSeekSeconds = 5, longSeekSeconds = 60;

// Every buffer of playback, set up once.
struct Player {
    TarvexFile* tarvex;
    Console* errors;
    PixelWindow window;
    SoundQueue sound;
    double framesPerSecond;
    std::int64_t frames;
    std::int64_t soundLead;       // frames of sound kept queued ahead of the picture
    std::int64_t shown;           // the frame in the window
    std::int64_t nextSound;       // the next frame whose sound is queued
    std::int64_t runStart;        // the frame shown when the clock was last set
    double runStartTime;          // seconds
    bool paused;
    bool ended;
    RecordBytes record;
    DecodedPicture picture;
    DecodedSound decodedSound;
    int lineRepeat;  // the window's rows for each line of the file
    std::uint32_t pixels[rowPixels * maxPictureRows * mostLineRepeat];
};

double secondsNow()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void showTitle(Player& player)
{
    std::string title = player.tarvex->path + " - " +
                        playbackTime(static_cast<double>(player.shown) / player.framesPerSecond) + " / " +
                        playbackTime(static_cast<double>(player.frames) / player.framesPerSecond) + " - frame " +
                        std::to_string(player.shown + 1) + " of " + std::to_string(player.frames);
    if (player.ended) title += " (end)";
    else if (player.paused) title += " (paused)";
    setPixelWindowTitle(player.window, title.c_str());
}

void showFrame(Player& player, std::int64_t frame)
{
    TarvexFile& tarvex = *player.tarvex;
    readRecord(tarvex, frame, player.record, *player.errors);
    decodePicture(player.record.bytes, tarvex.header, player.picture);
    for (int y = 0; y < tarvex.header.height * player.lineRepeat; ++y)
        for (int x = 0; x < rowPixels; ++x)
            player.pixels[rowPixels * y + x] = displayPixel(player.picture.rows[y / player.lineRepeat].pixel[x]);
    player.shown = frame;
    showPixelWindow(player.window, true);
    // Set after the picture, so that whoever reads the title sees that picture.
    showTitle(player);
}

void queueSoundAhead(Player& player)
{
    if (player.sound.device == 0) return;
    std::int64_t through = std::min(player.frames, player.shown + player.soundLead);
    for (; player.nextSound < through; ++player.nextSound) {
        readRecordSound(*player.tarvex, player.nextSound, player.record, *player.errors);
        decodeSound(player.record.bytes, player.tarvex->header, player.decodedSound);
        queueSound(player.sound, player.decodedSound);
    }
}

// Plays on from `frame`, shown now, its sound starting with it.
void startRun(Player& player, std::int64_t frame)
{
    stopSound(player.sound);
    player.paused = player.ended = false;
    player.runStart = player.nextSound = frame;
    player.runStartTime = secondsNow();
    showFrame(player, frame);
    queueSoundAhead(player);
    resumeSound(player.sound);
}

// At the end the queued sound plays out; a pause silences it at once.
void pause(Player& player, bool ended)
{
    if (!ended) stopSound(player.sound);
    player.paused = true;
    player.ended = ended;
    showTitle(player);
}

// The frame the clock has reached; the picture and the queued sound follow it.
void followClock(Player& player)
{
    double elapsed = secondsNow() - player.runStartTime;
    auto due = player.runStart + static_cast<std::int64_t>(std::floor(elapsed * player.framesPerSecond));
    if (due <= player.shown) return;
    if (due >= player.frames) {
        // Late past the end: the last picture still shows, and stays.
        if (player.shown < player.frames - 1) showFrame(player, player.frames - 1);
        return pause(player, true);
    }
    // Late beyond the queued sound (the window was held, the disk slow): start again from here.
    if (due - player.shown > player.soundLead) return startRun(player, player.shown + 1);
    showFrame(player, due);
    queueSoundAhead(player);
}

// Shows `frame` (kept within the file) and plays on from it unless paused.
void seekTo(Player& player, std::int64_t frame)
{
    frame = std::clamp<std::int64_t>(frame, 0, player.frames - 1);
    if (!player.paused) return startRun(player, frame);
    player.ended = false;
    showFrame(player, frame);
}

void seekBy(Player& player, double seconds)
{
    seekTo(player, player.shown + std::llround(seconds * player.framesPerSecond));
}

// The arrow keys step a frame while paused, and seek while playing.
void stepOrSeek(Player& player, int direction)
{
    if (player.paused) return seekTo(player, player.shown + direction);
    seekBy(player, direction * shortSeekSeconds);
}

// False once a key says to quit.
bool obeyKeys(Player& player)
{
    for (int key = pollWindowKey(player.window); key != noKey; key = pollWindowKey(player.window)) {
        switch (commandForKey(key)) {
        case PlayerCommand::quit: return false;
        case PlayerCommand::pauseOrResume:
            if (!player.paused) pause(player, false);
            else startRun(player, player.shown + 1 < player.frames ? player.shown + 1 : 0);
            break;
        case PlayerCommand::back: stepOrSeek(player, -1); break;
        case PlayerCommand::forward: stepOrSeek(player, 1); break;
        case PlayerCommand::minuteBack: seekBy(player, -longSeekSeconds); break;
        case PlayerCommand::minuteForward: seekBy(player, longSeekSeconds); break;
        case PlayerCommand::first: seekTo(player, 0); break;
        case PlayerCommand::last: seekTo(player, player.frames - 1); break;
        case PlayerCommand::fullscreen: togglePixelWindowFullscreen(player.window); break;
        case PlayerCommand::none: break;
        }
    }
    return true;
}

void waitBriefly(const Player& player)
{
    // Short enough that keys answer at once, long enough not to spin.
    int ms = 10;
    if (!player.paused) {
        double nextDue = player.runStartTime +
                         static_cast<double>(player.shown + 1 - player.runStart) / player.framesPerSecond;
        ms = std::clamp(static_cast<int>((nextDue - secondsNow()) * 1000), 1, 5);
    }
    SDL_Delay(static_cast<Uint32>(ms));
}

void openSound(Player& player, bool withSound)
{
    player.sound.device = 0;
    const TarvexHeader& header = player.tarvex->header;
    if (!withSound || header.samplesPerFrame == 0) return;
    std::string error;
    if (!openSoundQueue(player.sound, playbackRate(header).sampleRate, audioBlockCount(header), error))
        warnOnFile(*player.errors, player.tarvex->path, "playing without sound: " + error);
}

}  // namespace

void playTarvex(TarvexFile& tarvex, Aspect aspect, int lineRepeat, Console& errors)
{
    requirePictureRows(tarvex, errors);
    requireWholeRecords(tarvex, errors);
    auto player = std::make_unique<Player>();
    player->tarvex = &tarvex;
    player->errors = &errors;
    player->frames = tarvex.layout.wholeRecords;
    player->lineRepeat = lineRepeat;
    if (!openPixelWindow(player->window, tarvex.path.c_str(), rowPixels, tarvex.header.height * lineRepeat, player->pixels,
                         WindowShape{pixelAspect(aspect), true})) {
        std::string cause = SDL_GetError();  // none when the X display did not answer or refused
        failOnFile(errors, tarvex.path,
                   displayAvailable() ? "cannot open a window" + (cause.empty() ? "" : ": " + cause)
                                      : "no display to play on (--frames and --wav export without one)");
    }
    player->framesPerSecond = playbackFrameRate(tarvex, errors);
    // About a tenth of a second of sound, and never less than two frames.
    player->soundLead = std::max<std::int64_t>(2, std::llround(0.1 * player->framesPerSecond));
    openSound(*player, playbackRate(tarvex.header).usable);
    startRun(*player, 0);
    while (obeyKeys(*player)) {
        if (!player->paused) followClock(*player);
        waitBriefly(*player);
    }
    closeSoundQueue(player->sound);
    closePixelWindow(player->window);
    SDL_Quit();  // also lets go of what SDL took from the desktop (its D-Bus connection)
}

}  // namespace tarvplay
