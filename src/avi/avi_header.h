#pragma once
// The AVI header walk: RIFF test, then chunk by chunk (stepping into every
// LIST) up to the format of the first video stream. It leaves the file just
// behind that format chunk, where the frame loop walks on. It prints
// nothing: what it read and why it stopped come back to the caller.

#include "platform/byte_file.h"

#include <cstdint>
#include <string>
#include <vector>

struct VideoInfo {
    std::int16_t frameRate;
    std::int32_t frameCount;
    std::int16_t width;
    std::int16_t height;
    std::int16_t bitDepth;
    bool topDown;  // rows stored top row first (a negative height in the format)
};

// One "avih" chunk as far as it was read: a later one overrides an earlier.
struct MainHeader {
    std::int16_t frameRate;  // 1 000 000 / microseconds per frame, rounded half to even
    std::int32_t frameCount;
    std::int16_t width;
    std::int16_t height;
};

enum class AviFailureKind {
    none,
    noRiffHeader,
    noVideoStream,      // the file ends before a video stream's format
    noMainHeader,       // the video format came before any main header: no size known
    unusableFrameRate,  // of the last main header: no frame rate from 1 to 32767
    unsupportedWidth,   // of the last main header: not 320
    unsupportedHeight,  // of the last main header: above 216
    unsupportedDepth,   // of the format: 24 bits a pixel
};

struct AviFailure {
    AviFailureKind kind;
    std::string text;  // one line naming the cause
};

struct AviHeader {
    VideoInfo video;                      // valid when failure.kind is none
    std::vector<MainHeader> mainHeaders;  // in file order; a failing one last, read up to its fault
    bool formatRead;                      // the video format was reached: video.bitDepth is its
    AviFailure failure;
};

AviHeader readAviHeader(ByteFile& avi);
