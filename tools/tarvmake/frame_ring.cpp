#include "tarvmake/frame_ring.h"

#include "tarvmake/frame_picture.h"
#include "tarvmake/picture_error.h"

namespace tarvmake {

namespace {

// Enough slots that every thread has a frame while the reader fills the
// next ones and the writer waits for the oldest.
int slotCount(int threads) { return threads + 4; }

void codeSlot(const FrameShape& shape, FrameCoder& coder, FrameSlot& slot)
{
    placeFrame(slot.scaled.data(), shape.placement, shape.height, slot.rgb.data());
    for (int y = 0; y < shape.height; ++y)
        quantiseRow(slot.rgb.data() + static_cast<std::size_t>(rgbRowBytes) * y,
                    slot.words.data() + static_cast<std::size_t>(rowInputBytes) * y);
    coder.codeFrame(SourceFrame{slot.index, shape.height, slot.rgb.data(), slot.words.data()}, slot.image);
    if (shape.measure) slot.squaredError = shownSquaredError(slot.image, slot.rgb.data(), shape.height);
}

}  // namespace

FrameRing::FrameRing(const FrameShape& shape, int threads, const CoderFactory& makeCoder) : shape_(shape)
{
    const Placement& p = shape.placement;
    for (int i = 0; i < slotCount(threads); ++i) {
        auto slot = std::make_unique<FrameSlot>();
        slot->scaled.resize(static_cast<std::size_t>(3 * p.scaledWidth) * p.scaledHeight);
        slot->rgb.resize(static_cast<std::size_t>(rgbRowBytes) * shape.height);
        slot->words.resize(static_cast<std::size_t>(rowInputBytes) * shape.height);
        slot->sound.resize(shape.soundBytes);
        slots_.push_back(std::move(slot));
        codedUpTo_.push_back(-1);
    }
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this, coder = makeCoder()] { code(*coder); });
}

FrameRing::~FrameRing()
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
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return taken_ < submitted_ || closing_; });
        if (taken_ == submitted_) return;  // closing, and every frame handed in is coded
        std::int64_t index = taken_++;
        FrameSlot& slot = *slots_[index % slots_.size()];
        lock.unlock();
        codeSlot(shape_, coder, slot);
        lock.lock();
        codedUpTo_[index % slots_.size()] = index;
        done_.notify_all();
    }
}

FrameSlot& FrameRing::nextSlot(const Writer& write)
{
    while (submitted_ - written_ >= static_cast<std::int64_t>(slots_.size())) {
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [this] { return coded(written_); });
        }
        write(*slots_[written_ % slots_.size()]);
        ++written_;
    }
    FrameSlot& slot = *slots_[submitted_ % slots_.size()];
    slot.index = submitted_;
    return slot;
}

void FrameRing::submit()
{
    {
        std::lock_guard lock(mutex_);
        ++submitted_;
    }
    work_.notify_one();
}

void FrameRing::writeCoded(const Writer& write, bool wait)
{
    while (written_ < submitted_) {
        {
            std::unique_lock lock(mutex_);
            if (!wait && !coded(written_)) return;
            done_.wait(lock, [this] { return coded(written_); });
        }
        write(*slots_[written_ % slots_.size()]);
        ++written_;
    }
}

}  // namespace tarvmake
