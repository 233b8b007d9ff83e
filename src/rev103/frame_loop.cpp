// One frame's way from chunk to record, in revision 1.03, top to bottom:
//
//   walkMovieChunks    avi/chunk_walk.h          reads a chunk's id and size, then polls the keys (q ends the
//                                                walk here, between records); "00dc" or "00db" is a frame
//   convertFrame       here                      one frame chunk: its rows, its record, its showing
//   startPreviewFrame  preview/preview_window    whether the frame is drawn: only when a showing is due
//   readFrameRows      avi/chunk_walk.h          rows in the movie's order (bottom row first unless top-down),
//                                                640 bytes of RGB555 each, 32 at a time; missing rows black
//   reduceRowLanes     encoder/colour_reduction  RGB555 to 4-bit components, with the checkerboard when dithering
//   encodeHamGroup     encoder/ham_row_group     the 32 rows to HAM6 codes side by side; the shown colours
//                                                go to the preview's pixels when the frame is drawn
//   packPlaneRow       encoder/bitplane_packer   codes to six 40-byte bitplanes, at the row's place in the image
//   writeFrameRecord   here                      the image's rows top row first, then the frame's sound
//                                                (readFrameAudio, audio/wav_reader), then finishRecord
//                                                (output/tarvex_writer): the record reaches the file whole
//   afterPreviewFrame  preview/preview_window    the frame counted; a drawn frame shown in the window, the
//                                                count in its title
//
// Every buffer on that way is set up once, in FramePath, before the first
// chunk; nothing is allocated per frame.

#include "rev103/frame_loop.h"

#include "encoder/bitplane_packer.h"
#include "encoder/colour_reduction.h"
#include "encoder/ham_row_group.h"

#include <memory>

namespace {

// Every buffer of the conversion, set up once before the first chunk.
struct FramePath {
    ConversionJob* job;
    PreviewWindow* preview;
    bool drawing;  // this frame goes to the preview
    RowGroup<hamRowsTogether> rows;
    LaneRow lanes[hamRowsTogether];
    CodeRow codes[hamRowsTogether];
    GroupShownColours shown;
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
    finishRecord(job.output);
}

// Without a window the shown colours go nowhere, and the rows are coded
// without noting them. A last group of fewer rows codes the rows of the
// group before behind its own, and shows nothing of them.
void encodeRows(FramePath& path)
{
    encodeHamGroup(path.lanes, path.codes, path.drawing ? &path.shown : nullptr);
    if (!path.drawing) return;
    for (int r = 0; r < path.rows.count; ++r) {
        std::uint32_t* row = previewRow(*path.preview, path.rows.y[r]);
        for (int x = 0; x < rowPixels; ++x)
            showPixel(row, x, Rgb4{path.shown.red[x][r], path.shown.green[x][r], path.shown.blue[x][r]});
    }
}

void convertFrame(FramePath& path, ByteFile& movie, std::int32_t chunkSize)
{
    const VideoInfo& video = path.job->video;
    path.drawing = startPreviewFrame(*path.preview);
    readFrameRows(movie, chunkSize, video.height, video.topDown, path.rows, [&path](const auto& rows) {
        for (int i = 0; i < rows.count; ++i) reduceRowLanes(rows.bytes[i], rows.y[i], path.job->dither, path.lanes[i]);
        encodeRows(path);
        for (int i = 0; i < rows.count; ++i) packPlaneRow(path.codes[i], rows.y[i], path.image);
    });
    writeFrameRecord(path);
    afterPreviewFrame(*path.preview);
}

}  // namespace

LoopEnd runFrameLoop(ConversionJob& job, const KeyPoll& keys, PreviewWindow& preview)
{
    auto path = std::make_unique<FramePath>();  // zeroed: a repeated frame before the first is black
    path->job = &job;
    path->preview = &preview;
    return walkMovieChunks(job.avi, keys, job.video.frameCount,
                           [&path](ByteFile& movie, std::int32_t chunkSize) { convertFrame(*path, movie, chunkSize); });
}
