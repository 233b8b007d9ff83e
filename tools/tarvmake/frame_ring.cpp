#include "tarvmake/frame_ring.h"

#include "tarvmake/frame_picture.h"
#include "tarvmake/picture_stats.h"
#include "tarvmake/run_end.h"

#include <string>
#include <sys/resource.h>
#include <system_error>

namespace tarvmake {

namespace {

// Enough slots that every thread has a frame while the reader fills the
// next ones, the writer waits for the oldest and the frame after it still
// reads it.
int slotCount(int threads) { return threads + 5; }

constexpr int lowestPriority = 19;

// ffmpeg's decoding sets the pace of a conversion; the ring has room for
// the frames the coders leave for later, while a coder that takes a
// processor from ffmpeg delays every frame after it. So each coding thread
// runs at the lowest priority, on what processor time ffmpeg leaves; when
// the coders fall behind, the ring fills and ffmpeg waits for them. Linux
// gives every thread a nice value of its own: the reading thread, and the
// ffmpeg runs it starts, keep the caller's.
void giveWayToDecoding() { setpriority(PRIO_PROCESS, 0, lowestPriority); }

FrameRows rowsOf(FrameSlot& slot)
{
    return FrameRows{slot.rgb.data(), slot.source.data(), slot.shown.data(), &slot.rowsCoded, &slot.image};
}

void measureSlot(const FrameShape& shape, BlurredError& blurred, FrameSlot& slot)
{
    shownPicture(slot.image, shape.height, slot.shownRgb.data());
    slot.squaredError = squaredError(slot.shownRgb.data(), slot.rgb.data(), shape.height);
    slot.blurredError = blurred.of(slot.shownRgb.data(), slot.rgb.data());
}

void codeSlot(const FrameShape& shape, FrameCoder& coder, FrameSlot& slot, FrameSlot* before)
{
    placeFrame(slot.scaled.data(), shape.placement, shape.height, slot.rgb.data());
    if (shape.words)
        for (int y = 0; y < shape.height; ++y)
            quantiseRow(slot.rgb.data() + static_cast<std::size_t>(rgbRowBytes) * y,
                        slot.words.data() + static_cast<std::size_t>(rowInputBytes) * y);
    FrameRows rowsBefore = before ? rowsOf(*before) : FrameRows{};
    coder.codeFrame(SourceFrame{slot.index, shape.height, slot.rgb.data(), slot.words.data(), rowsOf(slot),
                                before ? &rowsBefore : nullptr, &slot.counts},
                    slot.image);
}

}  // namespace

FrameRing::FrameRing(const FrameShape& shape, int threads, const CoderFactory& makeCoder) : shape_(shape)
{
    const Placement& p = shape.placement;
    for (int i = 0; i < slotCount(threads); ++i) {
        auto slot = std::make_unique<FrameSlot>();
        slot->scaled.resize(static_cast<std::size_t>(3 * p.scaledWidth) * p.scaledHeight);
        slot->rgb.resize(static_cast<std::size_t>(rgbRowBytes) * shape.height);
        if (shape.words) slot->words.resize(static_cast<std::size_t>(rowInputBytes) * shape.height);
        slot->sound.resize(shape.soundBytes);
        if (shape.source) slot->source.resize(static_cast<std::size_t>(shape.height));
        slot->shown.resize(static_cast<std::size_t>(shape.height));
        if (shape.measure) slot->shownRgb.resize(slot->rgb.size());
        slots_.push_back(std::move(slot));
        codedUpTo_.push_back(-1);
    }
    try {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this, coder = makeCoder()] { code(*coder); });
    } catch (const std::system_error& error) {
        int started = static_cast<int>(threads_.size());
        stopThreads();
        std::string fewer = started > 0 ? "; --threads " + std::to_string(started) + " asks for fewer" : "";
        throw Failure{"cannot start coding thread " + std::to_string(started + 1) + " of " + std::to_string(threads) +
                      ": " + error.code().message() + fewer};
    }
}

FrameRing::~FrameRing() { stopThreads(); }

void FrameRing::stopThreads()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void FrameRing::code(FrameCoder& coder)
{
    giveWayToDecoding();
    BlurredError blurred(shape_.measure ? shape_.height : 0);
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return taken_ < submitted_ || closing_; });
        if (taken_ == submitted_) return;  // closing, and every frame handed in is coded
        std::int64_t index = taken_++;
        FrameSlot& slot = *slots_[index % slots_.size()];
        FrameSlot* before = index > 0 ? slots_[(index - 1) % slots_.size()].get() : nullptr;
        lock.unlock();
        codeSlot(shape_, coder, slot, before);
        if (shape_.measure) measureSlot(shape_, blurred, slot);
        lock.lock();
        codedUpTo_[index % slots_.size()] = index;
        done_.notify_all();
    }
}

FrameSlot* FrameRing::freeSlot()
{
    if (submitted_ - written_ >= static_cast<std::int64_t>(slots_.size()) - 1) return nullptr;
    FrameSlot& slot = *slots_[submitted_ % slots_.size()];
    slot.index = submitted_;
    slot.rowsCoded.store(0, std::memory_order_relaxed);
    return &slot;
}

void FrameRing::submit()
{
    {
        std::lock_guard lock(mutex_);
        ++submitted_;
    }
    work_.notify_one();
}

const FrameSlot* FrameRing::takeCoded(bool wait)
{
    if (written_ == submitted_) return nullptr;
    {
        std::unique_lock lock(mutex_);
        if (!wait && !coded(written_)) return nullptr;
        done_.wait(lock, [this] { return coded(written_); });
    }
    return slots_[written_++ % slots_.size()].get();
}

FrameSlot* FrameRing::heldSlot(std::int64_t index)
{
    if (index < written_ || index >= submitted_) return nullptr;
    return slots_[index % slots_.size()].get();
}

}  // namespace tarvmake
