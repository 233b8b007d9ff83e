#pragma once
// Frames coded side by side and written in order: a fixed ring of frame
// slots, filled one after another by the reader, coded by whichever thread
// is free (whole frames, each thread with its own coder) and handed back to
// the writer in the movie's order. A frame's coder may read the frame
// before's slot as it goes, so a slot is filled again only once the frame
// after its own is written too. Nothing is allocated once the ring stands.

#include "encoder/picture.h"
#include "tarvmake/frame_coder.h"
#include "tarvmake/geometry.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvmake {

struct FrameSlot {
    std::int64_t index;
    std::vector<std::uint8_t> scaled;  // ffmpeg's picture, scaledWidth x scaledHeight RGB triples
    std::vector<std::uint8_t> rgb;     // the frame, 320 x height triples
    std::vector<std::uint8_t> words;   // the frame in RGB555 words, when the shape asks for them
    std::vector<std::uint8_t> sound;   // the frame's unsigned 8-bit samples, interleaved
    std::vector<SourceRow> source;     // each row for the coders that choose by error, when the shape asks
    std::vector<ShownRow> shown;       // what the display shows of each row
    std::atomic<int> rowsCoded{0};     // how many of them, from the top
    FrameImage image;
    CodingCounts counts;
    // When the shape measures: the picture as the display shows it, and its
    // squared error against rgb, plain and blurred.
    std::vector<std::uint8_t> shownRgb;
    double squaredError, blurredError;
};

struct FrameShape {
    Placement placement;
    int height;
    std::size_t soundBytes;
    bool measure;  // each coded picture's squared errors against the frame
    bool words;    // each frame's RGB555 words too (greedy coders, the converters' inputs)
    bool source;   // room for each row as the coders that choose by error read it
};

class FrameRing {
public:
    using CoderFactory = std::function<std::unique_ptr<FrameCoder>()>;
    // Throws Failure when a thread cannot start.
    FrameRing(const FrameShape& shape, int threads, const CoderFactory& makeCoder);
    ~FrameRing();
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    // The slot for the next frame; null while every slot holds a frame that
    // is not yet taken by takeCoded.
    FrameSlot* freeSlot();
    // Hands the filled slot to the coding threads.
    void submit();
    // The oldest frame handed in and not yet taken, once coded (waiting for
    // it when `wait`); null when there is none, or without waiting while it is
    // still being coded. The caller writes it before it asks for a free slot.
    const FrameSlot* takeCoded(bool wait);
    // The slot of a frame handed in and not yet taken by takeCoded; null for
    // any other frame.
    FrameSlot* heldSlot(std::int64_t index);

private:
    void code(FrameCoder& coder);
    // Lets the threads finish the frames handed in, and joins them.
    void stopThreads();
    bool coded(std::int64_t index) const { return codedUpTo_[index % slots_.size()] == index; }

    FrameShape shape_;
    std::vector<std::unique_ptr<FrameSlot>> slots_;
    std::vector<std::int64_t> codedUpTo_;  // per slot: the index of the frame last coded there
    std::int64_t submitted_ = 0, taken_ = 0, written_ = 0;
    bool closing_ = false;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::vector<std::thread> threads_;
};

}  // namespace tarvmake
