#pragma once
// The conversion of revision 1.03: every frame chunk becomes one frame
// record, its rows reduced (with the checkerboard when dithering is on),
// HAM6-coded, shown in the preview and packed bottom-up, written top-down,
// followed by its sound.

#include "avi/chunk_walk.h"
#include "dialog/conversion_job.h"
#include "platform/key_poll.h"
#include "preview/preview_window.h"

LoopEnd runFrameLoop(ConversionJob& job, const KeyPoll& keys, PreviewWindow& preview);
