#include "avi/avi_header.h"

#include "platform/program_end.h"

#include <cmath>
#include <string>

bool frameRateFrom(std::int32_t microsecondsPerFrame, std::int16_t& rate)
{
    if (microsecondsPerFrame <= 0) return false;
    double rounded = std::nearbyint(1000000.0 / microsecondsPerFrame);  // ties to even
    if (rounded < 1 || rounded > 32767) return false;
    rate = static_cast<std::int16_t>(rounded);
    return true;
}

static void printValueLine(Console& console, const char* label, std::int32_t value)
{
    printText(console, label);
    printNumber(console, value);
    printEmptyLine(console);
}

// Header chunk sizes are stepped over at their full width, so a chunk of
// 32 KiB or more keeps the walk in step with the file.
static void skipRest(ByteFile& avi, std::int32_t size, std::int32_t used) { skipBytes(avi, std::int64_t{size} - used); }

static void readMainHeader(ByteFile& avi, Console& console, std::int32_t size, VideoInfo& video)
{
    std::int32_t microseconds = readLe32(avi);
    if (!frameRateFrom(microseconds, video.frameRate)) {
        printLine(console, "FPS: ");
        failWith(console, "unusable frame rate: " + std::to_string(microseconds) +
                              " microseconds per frame is not 1 to 32767 frames per second!");
    }
    printValueLine(console, "FPS: ", video.frameRate);
    skipBytes(avi, 12);  // maximum bytes per second, padding granularity, flags
    video.frameCount = readLe32(avi);
    printValueLine(console, "Frames: ", video.frameCount);
    skipBytes(avi, 12);  // initial frames, streams, suggested buffer size
    video.width = static_cast<std::int16_t>(readLe32(avi));
    printValueLine(console, "Horizontal Resolution: ", video.width);
    if (video.width != 320) failWith(console, "horizontal resolutions other than 320 are not supported!");
    video.height = static_cast<std::int16_t>(readLe32(avi));
    printValueLine(console, "Vertical Resolution: ", video.height);
    if (video.height > 216) failWith(console, "vertical resolutions greater than 216 are not supported!");
    skipRest(avi, size, 40);
}

static void readVideoFormat(ByteFile& avi, Console& console, VideoInfo& video)
{
    std::int32_t size = readLe32(avi);
    skipBytes(avi, 8);  // header size, width
    video.topDown = readLe32(avi) < 0;
    skipBytes(avi, 2);  // planes
    video.bitDepth = readLe16(avi);
    printText(console, "bit depth: ");
    if (video.bitDepth == 24) {
        printLine(console, "24");
        failWith(console, "24-bits not supported!");
    }
    if (video.bitDepth == 16) printLine(console, "15/16");
    skipRest(avi, size, 16);
}

VideoInfo readAviHeader(ByteFile& avi, Console& console)
{
    if (!avi.file || !idIs(readChunkId(avi), "RIFF"))
        failWith(console, "The specified file doesn't have a RIFF header!");
    skipBytes(avi, 8);  // RIFF size and form type: any form is walked

    VideoInfo video{};
    ChunkId id;
    bool idRead = false;  // a video stream header already read the next id
    for (;;) {
        if (!idRead) {
            if (atEndOfFile(avi)) failWith(console, "no video stream: the file ends before a video stream format");
            id = readChunkId(avi);
        }
        idRead = false;
        std::int32_t size = readLe32(avi);
        if (idIs(id, "LIST")) {
            skipBytes(avi, 4);  // the list type; the walk goes on inside the list
        } else if (idIs(id, "avih")) {
            readMainHeader(avi, console, size, video);
        } else if (idIs(id, "strh")) {
            bool videoStream = idIs(readChunkId(avi), "vids");
            skipRest(avi, size, 4);
            if (!videoStream) continue;
            // Only a format that follows its video stream header directly counts.
            id = readChunkId(avi);
            if (idIs(id, "strf")) {
                readVideoFormat(avi, console, video);
                return video;
            }
            idRead = true;
        } else {
            skipBytes(avi, std::int64_t{size} + (size & 1));  // with the pad byte of an odd size
        }
    }
}
