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
    PreviewWindow* preview;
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

// Without a window the shown colours go nowhere, and the row is coded
// without handing them on.
void encodeRow(FramePath& path, std::int16_t y)
{
    if (!previewIsOpen(*path.preview)) {
        encodeHamRow(path.components, path.codes);
        return;
    }
    encodeHamRow(path.components, path.codes,
                 [&preview = *path.preview, y](int x, Rgb4 shown) { showPixel(preview, x, y, shown); });
}

}  // namespace

void convertFrame(FramePath& path, ByteFile& movie, std::int32_t chunkSize)
{
    const VideoInfo& video = path.job->video;
    readFrameRows(movie, chunkSize, video.height, video.topDown, path.row, [&path](std::int16_t y) {
        reduceRow(path.row, y, path.job->dither, path.components);
        encodeRow(path, y);
        packPlaneRow(path.codes, y, path.image);
    });
    writeFrameRecord(path);
    countPreviewFrame(*path.preview);
}

LoopEnd runFrameLoop(ConversionJob& job, Console& console, const KeyPoll& keys, PreviewWindow& preview)
{
    auto path = std::make_unique<FramePath>();  // zeroed: a repeated frame before the first is black
    path->job = &job;
    path->console = &console;
    path->preview = &preview;
    return walkMovieChunks(job.avi, *path, keys, job.video.frameCount);
}
