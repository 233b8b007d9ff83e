#pragma once
// The seam between a frame's picture and its HAM6 rows. Every coding thread
// holds a FrameCoder of its own and hands it whole frames. The greedy coders
// code exactly as the converters do, revision 1.03 (checkerboard dithering
// or none) and revision 1.01 (the alternating rounding), from the RGB555
// words; the pixel and optimal coders choose by the error against the 8-bit
// rows.

#include "encoder/alternating_rounding.h"
#include "encoder/picture.h"
#include "encoder/source_errors.h"
#include "tarvmake/options.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tarvmake {

// A frame's rows as the next frame's coder reads them while this one is
// still being coded on another thread: its source, what the display shows
// of each row, and how many rows from the top are coded. A coder publishes
// each row once its shown colours are in place.
struct FrameRows {
    const std::uint8_t* rgb;
    SourceRow* source;  // each row as the coders that choose by error read it, which they fill
    ShownRow* shown;
    std::atomic<int>* coded;
    FrameImage* image;  // the rows packed, each before it is published
};

// What coding a frame could take over instead of computing: rows that
// repeat the frame before, and the optimal coder's columns in runs of equal
// pixels, against the rows and columns it coded.
struct CodingCounts {
    int rows = 0, repeatedRows = 0;
    std::int64_t columns = 0, sharedColumns = 0;
};

// One frame as the coders take it, top row first: 8-bit RGB rows of 320
// triples, and the same rows as the converters' RGB555 words.
struct SourceFrame {
    std::int64_t index;  // from 0, in the order of the movie
    int height;
    const std::uint8_t* rgb;
    const std::uint8_t* words;  // for the coders that read them (codesFromWords)
    FrameRows rows;           // this frame's, for the coder to fill
    const FrameRows* before;  // the frame before's; none for the first
    CodingCounts* counts;     // this frame's, for the coder to fill
};

class FrameCoder {
public:
    virtual ~FrameCoder() = default;
    // Codes rows 0 to height - 1 of the image.
    virtual void codeFrame(const SourceFrame& frame, FrameImage& image) = 0;
};

// Revision 1.01's rounding runs on through the whole movie, pixel by pixel
// in the order of the rows. A frame's toggles at its start are those of the
// frame before at its end, which are its toggles at the start flipped by
// the parity of its dropped bits; frames coded side by side hand them on here
// in the movie's order.
class ToggleChain {
public:
    // Waits until every earlier frame has started; gives this frame's
    // toggles at its start and notes those at its end.
    RoundingToggles startFrame(std::int64_t index, RoundingToggles droppedBitParity);

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::int64_t next_ = 0;
    RoundingToggles toggles_{};
};

// The parity of the dropped bit of each component over a frame's words.
RoundingToggles droppedBitParity(const std::uint8_t* words, int height);

// Whether the coders that options choose read the frames' RGB555 words.
bool codesFromWords(const Options& options);

// A coder for one thread; the chain is shared by all threads of a run.
std::unique_ptr<FrameCoder> makeFrameCoder(const Options& options, const PictureArea& area, ToggleChain& chain);

}  // namespace tarvmake
