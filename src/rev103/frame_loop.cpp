#include "rev103/frame_loop.h"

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
    bool drawing;  // this frame goes to the preview
    RowGroup rows;
    ComponentRow components[rowGroupRows];
    CodeRow codes[rowGroupRows];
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

// Without a window the shown colours go nowhere, and the rows are coded
// without handing them on. A last group of fewer rows codes the rows of the
// group before behind its own, and shows nothing of them.
void encodeRows(FramePath& path)
{
    if (!path.drawing) {
        encodeHamRows<rowGroupRows>(path.components, path.codes, IgnoreShownColours{});
        return;
    }
    std::uint32_t* shownRows[rowGroupRows];
    for (int r = 0; r < rowGroupRows; ++r)
        shownRows[r] = r < path.rows.count ? previewRow(*path.preview, path.rows.y[r]) : nullptr;
    encodeHamRows<rowGroupRows>(path.components, path.codes,
                                [&shownRows](int r, int x, Rgb4 shown) { showPixel(shownRows[r], x, shown); });
}

}  // namespace

void convertFrame(FramePath& path, ByteFile& movie, std::int32_t chunkSize)
{
    const VideoInfo& video = path.job->video;
    path.drawing = startPreviewFrame(*path.preview);
    readFrameRows(movie, chunkSize, video.height, video.topDown, path.rows, [&path](const RowGroup& rows) {
        for (int i = 0; i < rows.count; ++i) reduceRow(rows.bytes[i], rows.y[i], path.job->dither, path.components[i]);
        encodeRows(path);
        for (int i = 0; i < rows.count; ++i) packPlaneRow(path.codes[i], rows.y[i], path.image);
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
