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

const std::uint8_t* rgbRow(const std::uint8_t* rgb, int y) { return rgb + static_cast<std::size_t>(3 * rowPixels) * y; }

bool sameRgbRow(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 3 * rowPixels) == 0; }

// The coders that choose by error take the frame's 8-bit rows. With the
// steady term, row y waits until the frame before has coded its row y:
// frames coded side by side move down their rows one behind the other.
// Each row's source stays in the frame's rows, where the frame after reads
// it instead of making it again from the 8-bit row.
//
// A row whose source is the same as in the frame before is shown as it was
// there, its packed bytes taken over: a still picture and the frames that a
// lower source rate repeats stay exactly as they are. That is where the
// steady term pulls such a row anyway; coding it again could only move it
// where the term's pull and the row's error weigh a little differently than
// in the frame before.
class CostCoder : public FrameCoder {
public:
    CostCoder(CoderKind kind, const CoderSettings& settings) : coder_(kind, settings), steady_(settings.steady > 0) {}
    void codeFrame(const SourceFrame& frame, FrameImage& image) override
    {
        const FrameRows* before = steady_ ? frame.before : nullptr;
        CodingCounts& counts = *frame.counts;
        counts = CodingCounts{};
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t* rgb = rgbRow(frame.rgb, y);
            SourceRow& row = frame.rows.source[y];
            sourceRowFromRgb24(rgb, row);
            if (before) {
                for (int coded; (coded = before->coded->load(std::memory_order_acquire)) <= y;) before->coded->wait(coded);
                if (coder_.mayRepeat(y, counts.repeatedRows) && sameRgbRow(rgb, rgbRow(before->rgb, y))) {
                    frame.rows.shown[y] = before->shown[y];
                    image.rows[y] = before->image->rows[y];
                    coder_.repeatRow(row, y, frame.rows.shown[y]);
                    ++counts.repeatedRows;
                    publish(frame.rows, y);
                    continue;
                }
                RowBefore rowBefore{before->source[y], before->shown[y].pixel};
                coder_.codeRow(row, y, codes_, frame.rows.shown[y], &rowBefore);
            } else {
                coder_.codeRow(row, y, codes_, frame.rows.shown[y]);
            }
            ++counts.rows;
            counts.columns += rowPixels;
            counts.sharedColumns += coder_.sharedColumns();
            packPlaneRow(codes_, static_cast<std::int16_t>(y), image);
            publish(frame.rows, y);
        }
    }

private:
    // Row y is in place for the frame after: its shown colours and its bytes.
    static void publish(const FrameRows& rows, int y)
    {
        rows.coded->store(y + 1, std::memory_order_release);
        rows.coded->notify_all();
    }

    RowCoder coder_;
    bool steady_;
    CodeRow codes_;
};

}  // namespace

bool codesFromWords(const Options& options)
{
    return options.revision == Revision::rev101 || options.coder == CoderKind::greedy;
}

std::unique_ptr<FrameCoder> makeFrameCoder(const Options& options, const PictureArea& area, ToggleChain& chain)
{
    if (options.revision == Revision::rev101) return std::make_unique<GreedyCoder101>(chain);
    if (codesFromWords(options)) return std::make_unique<GreedyCoder>(options.dither);
    CoderSettings settings;
    settings.steady = options.steady;
    settings.diffuse = options.diffuse;
    settings.area = area;
    return std::make_unique<CostCoder>(options.coder, settings);
}

}  // namespace tarvmake
