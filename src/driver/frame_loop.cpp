#include "driver/frame_loop.h"

#include "encoder/bitplane_packer.h"
#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"

#include <memory>

namespace {

// Every buffer of the conversion, set up once before the first chunk.
struct FramePath {
    ConversionJob* job;
    Console* console;
    std::uint8_t row[rowInputBytes];
    ComponentRow components;
    CodeRow codes;
    FrameImage image;
    AudioBlock left;
    AudioBlock right;
};

void writeFrameRecord(FramePath& path)
{
    ConversionJob& job = *path.job;
    for (int y = 0; y < job.video.height; ++y) writePlaneRow(job.output, path.image.rows[y]);
    readFrameAudio(job.wav, job.audio, path.left, path.right);
    if (job.audio.samplesPerFrame > 0) {
        writeAudioBlock(job.output, path.left, job.audio.samplesPerFrame);
        if (isStereo(job.audio)) writeAudioBlock(job.output, path.right, job.audio.samplesPerFrame);
    }
    finishRecord(job.output, *path.console);
}

}  // namespace

void convertFrame(FramePath& path, ByteFile& movie, std::int32_t chunkSize)
{
    const VideoInfo& video = path.job->video;
    readFrameRows(movie, chunkSize, video.height, video.topDown, path.row, [&path](std::int16_t y) {
        reduceRow(path.row, y, path.job->dither, path.components);
        encodeHamRow(path.components, path.codes);
        packPlaneRow(path.codes, y, path.image);
    });
    writeFrameRecord(path);
}

LoopEnd runFrameLoop(ConversionJob& job, Console& console, const KeyPoll& keys)
{
    auto path = std::make_unique<FramePath>();  // zeroed: a repeated frame before the first is black
    path->job = &job;
    path->console = &console;
    return walkMovieChunks(job.avi, *path, keys, job.video.frameCount);
}
