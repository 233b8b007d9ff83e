#pragma once
// The AVI header walk: RIFF test, then chunk by chunk (stepping into every
// LIST) up to the format of the first video stream. It leaves the file just
// behind that format chunk, where the frame loop walks on.

#include "platform/byte_file.h"
#include "platform/console.h"

#include <cstdint>

struct VideoInfo {
    std::int16_t frameRate;
    std::int32_t frameCount;
    std::int16_t width;
    std::int16_t height;
    std::int16_t bitDepth;
    bool topDown;  // rows stored top row first (a negative height in the format)
};

// Prints the movie's values as the dialog shows them; ends the program with
// status 1 on a movie the converter cannot take.
VideoInfo readAviHeader(ByteFile& avi, Console& console);

// 1 000 000 / microseconds, rounded half to even; false when that is no
// frame rate from 1 to 32767.
bool frameRateFrom(std::int32_t microsecondsPerFrame, std::int16_t& rate);
