#pragma once
// The conversion of revision 1.01: the movie read through MovieBuffer,
// every frame chunk's rows rounded alternately, HAM6-coded and packed
// straight into the frame screen, the frame's samples stored behind them,
// and the record written from the screen.

#include "avi/chunk_walk.h"
#include "dialog/conversion_job.h"
#include "platform/key_poll.h"
#include "rev101/frame_screen.h"

LoopEnd runFrameLoop101(ConversionJob& job, FrameScreen& screen, const KeyPoll& keys);
