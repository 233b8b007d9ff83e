#pragma once
// Playback in a window at the file's own frame rate, with its sound, the
// time in the title. Space pauses and resumes (at the end it plays again
// from the start); the left and right arrow keys seek 5 seconds back or on,
// a frame while paused; down and up seek a minute; Home and End go to the
// first and the last frame; f toggles fullscreen; q and Escape quit.

#include "format/screen_aspect.h"
#include "platform/console.h"
#include "tarvplay/tarvex_file.h"

#include <string>

namespace tarvplay {

enum class PlayerCommand {
    none,
    quit,
    pauseOrResume,
    back,           // 5 seconds, or a frame while paused
    forward,
    minuteBack,
    minuteForward,
    first,
    last,
    fullscreen
};

PlayerCommand commandForKey(int key);

// The frame rate playback keeps: the header's, or the fallback with a
// warning (and without sound) when the header gives no usable one.
double playbackFrameRate(const TarvexFile& tarvex, Console& errors);

// A time of playback as the title gives it: m:ss, or h:mm:ss from an hour on.
std::string playbackTime(double seconds);

// The window shows the pictures at the shape of the screen they are made
// for, each line of the file lineRepeat times, and takes any size.
void playTarvex(TarvexFile& tarvex, Aspect aspect, int lineRepeat, Console& errors);

}  // namespace tarvplay
