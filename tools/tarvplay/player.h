#pragma once
// Playback in a window at the file's own frame rate, with its sound.
// Space pauses and resumes (at the end it plays again from the start), the
// left and right arrow keys step a frame while paused, q and Escape quit.

#include "platform/console.h"
#include "tarvplay/tarvex_file.h"

namespace tarvplay {

enum class PlayerCommand { none, quit, pauseOrResume, stepBack, stepForward };

PlayerCommand commandForKey(int key);

// The frame rate playback keeps: the header's, or the fallback with a
// warning (and without sound) when the header gives no usable one.
double playbackFrameRate(const TarvexFile& tarvex, Console& errors);

void playTarvex(TarvexFile& tarvex, Console& errors);

}  // namespace tarvplay
