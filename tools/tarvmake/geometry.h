#pragma once
// Where a movie's picture goes in the 320 x height frame. Lores pixels on a
// 4:3 screen are not square: 320 x 200 fills an NTSC screen, 320 x 256 a
// PAL one. ffmpeg scales the picture to the size that shows the movie's
// own aspect on that screen; tarvmake then puts it in the frame, with black
// bars around it (letterbox) or cutting what stands outside (crop).

#include "tarvmake/options.h"

namespace tarvmake {

inline constexpr int frameWidth = 320;

struct Placement {
    int scaledWidth, scaledHeight;  // the picture as ffmpeg scales it
    int left, top;                  // its top left corner in the frame; below 0 where it is cut
};

// sourceAspect: the width over the height of the movie as it is shown;
// lineRepeat: how many times the screen shows each line (2 with --double).
Placement placePicture(double sourceAspect, int height, Fit fit, Aspect aspect, int lineRepeat = 1);

// The columns and rows of the frame that the placed picture covers.
PictureArea pictureArea(const Placement& placement, int height);

}  // namespace tarvmake
