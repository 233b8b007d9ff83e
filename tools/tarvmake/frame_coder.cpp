#include "tarvmake/frame_coder.h"

#include "encoder/bitplane_packer.h"
#include "encoder/colour_reduction.h"
#include "encoder/ham_row_group.h"
#include "encoder/row_coder.h"

#include <algorithm>
#include <cstring>

namespace tarvmake {

RoundingToggles ToggleChain::startFrame(std::int64_t index, RoundingToggles parity)
{
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return next_ == index; });
    RoundingToggles start = toggles_;
    toggles_ = RoundingToggles{static_cast<std::uint8_t>(start.blue ^ parity.blue),
                               static_cast<std::uint8_t>(start.green ^ parity.green),
                               static_cast<std::uint8_t>(start.red ^ parity.red)};
    ++next_;
    turn_.notify_all();
    return start;
}

RoundingToggles droppedBitParity(const std::uint8_t* words, int height)
{
    std::uint64_t folded = 0;
    auto count = static_cast<std::size_t>(rowInputBytes) * height;
    for (std::size_t i = 0; i + 8 <= count; i += 8) {
        std::uint64_t four;
        std::memcpy(&four, words + i, 8);
        folded ^= four;
    }
    auto word = static_cast<std::uint16_t>(folded ^ folded >> 16 ^ folded >> 32 ^ folded >> 48);
    return RoundingToggles{static_cast<std::uint8_t>(word & 1), static_cast<std::uint8_t>(word >> 5 & 1),
                           static_cast<std::uint8_t>(word >> 10 & 1)};
}

namespace {

// Rows go to the HAM6 coder as many at a time as it codes side by side; a
// last group of fewer rows codes the rows of the group before behind its
// own, which are not packed again.
template <class Reduce>
void codeRowsInGroups(const SourceFrame& frame, FrameImage& image, Reduce&& reduce)
{
    LaneRow lanes[hamRowsTogether]{};
    CodeRow codes[hamRowsTogether];
    for (int first = 0; first < frame.height; first += hamRowsTogether) {
        int count = std::min(hamRowsTogether, frame.height - first);
        for (int i = 0; i < count; ++i) {
            auto y = static_cast<std::int16_t>(first + i);
            reduce(frame.words + static_cast<std::size_t>(rowInputBytes) * y, y, lanes[i]);
        }
        encodeHamGroup(lanes, codes, nullptr);
        for (int i = 0; i < count; ++i) packPlaneRow(codes[i], static_cast<std::int16_t>(first + i), image);
    }
}

class GreedyCoder : public FrameCoder {
public:
    explicit GreedyCoder(bool dither) : dither_(dither) {}
    void codeFrame(const SourceFrame& frame, FrameImage& image) override
    {
        codeRowsInGroups(frame, image, [this](const std::uint8_t* row, std::int16_t y, LaneRow& out) {
            reduceRowLanes(row, y, dither_, out);
        });
    }

private:
    bool dither_;
};

// The rows in the order the converter's input stores them, top row first.
class GreedyCoder101 : public FrameCoder {
public:
    explicit GreedyCoder101(ToggleChain& chain) : chain_(chain) {}
    void codeFrame(const SourceFrame& frame, FrameImage& image) override
    {
        RoundingToggles toggles = chain_.startFrame(frame.index, droppedBitParity(frame.words, frame.height));
        codeRowsInGroups(frame, image, [&toggles](const std::uint8_t* row, std::int16_t, LaneRow& out) {
            reduceRowAlternating(row, toggles, out);
        });
    }

private:
    ToggleChain& chain_;
};

// The coders that choose by error take the frame's 8-bit rows.
class CostCoder : public FrameCoder {
public:
    explicit CostCoder(CoderKind kind) : coder_(kind) {}
    void codeFrame(const SourceFrame& frame, FrameImage& image) override
    {
        for (int y = 0; y < frame.height; ++y) {
            sourceRowFromRgb24(frame.rgb + static_cast<std::size_t>(3 * rowPixels) * y, row_);
            coder_.codeRow(row_, y, codes_, shown_);
            packPlaneRow(codes_, static_cast<std::int16_t>(y), image);
        }
    }

private:
    RowCoder coder_;
    SourceRow row_;
    CodeRow codes_;
    ShownRow shown_;
};

}  // namespace

std::unique_ptr<FrameCoder> makeFrameCoder(const Options& options, ToggleChain& chain)
{
    if (options.revision == Revision::rev101) return std::make_unique<GreedyCoder101>(chain);
    if (options.coder == CoderKind::greedy) return std::make_unique<GreedyCoder>(options.dither);
    return std::make_unique<CostCoder>(options.coder);
}

}  // namespace tarvmake
