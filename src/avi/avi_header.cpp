#include "avi/avi_header.h"

#include "encoder/picture.h"

#include <cmath>

// 1 000 000 / microseconds, rounded half to even; false when that is no
// frame rate from 1 to 32767.
static bool frameRateFrom(std::int32_t microsecondsPerFrame, std::int16_t& rate)
{
    if (microsecondsPerFrame <= 0) return false;
    double rounded = std::nearbyint(1000000.0 / microsecondsPerFrame);  // ties to even
    if (rounded < 1 || rounded > 32767) return false;
    rate = static_cast<std::int16_t>(rounded);
    return true;
}

// Header chunk sizes are stepped over at their full width, so a chunk of
// 32 KiB or more keeps the walk in step with the file.
static void skipRest(ByteFile& avi, std::int32_t size, std::int32_t used) { skipBytes(avi, std::int64_t{size} - used); }

static bool fail(AviHeader& header, AviFailureKind kind, std::string text)
{
    header.failure = AviFailure{kind, std::move(text)};
    return false;
}

static bool readMainHeader(ByteFile& avi, std::int32_t size, AviHeader& header)
{
    MainHeader& main = header.mainHeaders.emplace_back();
    std::int32_t microseconds = readLe32(avi);
    if (!frameRateFrom(microseconds, main.frameRate))
        return fail(header, AviFailureKind::unusableFrameRate,
                    "unusable frame rate: " + std::to_string(microseconds) +
                        " microseconds per frame is not 1 to 32767 frames per second!");
    skipBytes(avi, 12);  // maximum bytes per second, padding granularity, flags
    main.frameCount = readLe32(avi);
    skipBytes(avi, 12);  // initial frames, streams, suggested buffer size
    main.width = static_cast<std::int16_t>(readLe32(avi));
    if (main.width != rowPixels)
        return fail(header, AviFailureKind::unsupportedWidth, "horizontal resolutions other than 320 are not supported!");
    main.height = static_cast<std::int16_t>(readLe32(avi));
    if (main.height > maxPictureRows)
        return fail(header, AviFailureKind::unsupportedHeight, "vertical resolutions greater than 216 are not supported!");
    skipRest(avi, size, 40);
    header.video.frameRate = main.frameRate;
    header.video.frameCount = main.frameCount;
    header.video.width = main.width;
    header.video.height = main.height;
    return true;
}

static bool readVideoFormat(ByteFile& avi, AviHeader& header)
{
    std::int32_t size = readLe32(avi);
    skipBytes(avi, 8);  // header size, width
    header.video.topDown = readLe32(avi) < 0;
    skipBytes(avi, 2);  // planes
    header.video.bitDepth = readLe16(avi);
    header.formatRead = true;
    if (header.video.bitDepth == 24) return fail(header, AviFailureKind::unsupportedDepth, "24-bits not supported!");
    skipRest(avi, size, 16);
    return true;
}

AviHeader readAviHeader(ByteFile& avi)
{
    AviHeader header{};
    if (!avi.file || !idIs(readChunkId(avi), "RIFF")) {
        fail(header, AviFailureKind::noRiffHeader, "The specified file doesn't have a RIFF header!");
        return header;
    }
    skipBytes(avi, 8);  // RIFF size and form type: any form is walked

    ChunkId id;
    bool idRead = false;  // a video stream header already read the next id
    for (;;) {
        if (!idRead) {
            if (atEndOfFile(avi)) {
                fail(header, AviFailureKind::noVideoStream,
                     "no video stream: the file ends before a video stream format");
                return header;
            }
            id = readChunkId(avi);
        }
        idRead = false;
        std::int32_t size = readLe32(avi);
        if (idIs(id, "LIST")) {
            skipBytes(avi, 4);  // the list type; the walk goes on inside the list
        } else if (idIs(id, "avih")) {
            if (!readMainHeader(avi, size, header)) return header;
        } else if (idIs(id, "strh")) {
            bool videoStream = idIs(readChunkId(avi), "vids");
            skipRest(avi, size, 4);
            if (!videoStream) continue;
            // Only a format that follows its video stream header directly counts.
            id = readChunkId(avi);
            if (idIs(id, "strf")) {
                if (readVideoFormat(avi, header) && header.mainHeaders.empty())
                    // Without a main header the picture has no width, and a
                    // file of width 0 is one that no player takes.
                    fail(header, AviFailureKind::noMainHeader,
                         "no main header: the movie's width and height are unknown");
                return header;
            }
            idRead = true;
        } else {
            skipBytes(avi, std::int64_t{size} + (size & 1));  // with the pad byte of an odd size
        }
    }
}
