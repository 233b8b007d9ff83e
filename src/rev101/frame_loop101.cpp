// One frame's way in revision 1.01, as in revision 1.03's frame_loop.cpp
// but for these steps: the movie is read through MovieBuffer, the rows are
// rounded by reduceRowAlternating (encoder/alternating_rounding), and every
// packed row and the sound go straight into the frame screen's memory
// (putPlaneRow, putSamples), from which writeFrameRecord writes the record;
// afterScreenFrame then shows the screen (rev101/frame_screen) in its
// window, where 1.03 shows its preview.

#include "rev101/frame_loop101.h"

#include "encoder/alternating_rounding.h"
#include "encoder/bitplane_packer.h"
#include "encoder/ham_row_group.h"
#include "rev101/movie_buffer.h"

#include <memory>

static_assert(MovieBytes<MovieBuffer>);

namespace {

// Every buffer of the conversion, set up once before the first chunk.
struct ScreenPath {
    ConversionJob* job;
    FrameScreen* screen;
    RoundingToggles toggles;
    std::int32_t audioOffset;  // the left block's place in the record
    std::int32_t recordLength;
    RowGroup<hamRowsTogether> rows;
    LaneRow lanes[hamRowsTogether];
    CodeRow codes[hamRowsTogether];
    PlaneRow packed;
    std::int8_t left[maxScreenSamples];
    std::int8_t right[maxScreenSamples];
};

void putFrameAudio(ScreenPath& path)
{
    ConversionJob& job = *path.job;
    int n = job.audio.samplesPerFrame;
    std::int32_t at = path.audioOffset;
    readFrameAudio(job.wav, job.audio, path.left, path.right);
    putSamples(*path.screen, at, path.left, n);
    if (isStereo(job.audio)) putSamples(*path.screen, at + n, path.right, n);
}

// One frame chunk: its rows coded into the screen, its sound behind them,
// the record written from the screen, the screen shown.
void convertFrameOnScreen(ScreenPath& path, MovieBuffer& movie, std::int32_t chunkSize)
{
    const VideoInfo& video = path.job->video;
    readFrameRows(movie, chunkSize, video.height, video.topDown, path.rows, [&path](const auto& rows) {
        for (int i = 0; i < rows.count; ++i) reduceRowAlternating(rows.bytes[i], path.toggles, path.lanes[i]);
        encodeHamGroup(path.lanes, path.codes, nullptr);
        for (int i = 0; i < rows.count; ++i) {
            packPlaneRow(path.codes[i], path.packed);
            putPlaneRow(*path.screen, rows.y[i], path.packed);
        }
    });
    putFrameAudio(path);
    writeFrameRecord(*path.screen, path.job->output, path.recordLength);
    finishRecord(path.job->output);
    afterScreenFrame(*path.screen);
}

}  // namespace

LoopEnd runFrameLoop101(ConversionJob& job, FrameScreen& screen, const KeyPoll& keys)
{
    auto path = std::make_unique<ScreenPath>();
    path->job = &job;
    path->screen = &screen;
    TarvexHeader header = tarvexHeaderOf(job);
    path->audioOffset = static_cast<std::int32_t>(pictureBytes(header));
    path->recordLength = static_cast<std::int32_t>(recordBytes(header));
    auto movie = std::make_unique<MovieBuffer>();
    startMovieBuffer(*movie, job.avi);
    return walkMovieChunks(*movie, keys, job.video.frameCount, [&path](MovieBuffer& buffer, std::int32_t chunkSize) {
        convertFrameOnScreen(*path, buffer, chunkSize);
    });
}
