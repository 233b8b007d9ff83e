#include "tarvmake/sound_levels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace tarvmake {

namespace {

// The exponent and the top 8 bits of the fraction: bins a 256th of an
// octave wide, in the order of the magnitudes.
constexpr int droppedBits = 15;

std::uint32_t binOf(float magnitude) { return std::bit_cast<std::uint32_t>(magnitude) >> droppedBits; }

}  // namespace

SoundLevels::SoundLevels() : counts_(std::size_t{1} << (31 - droppedBits)) {}

void SoundLevels::add(const float* samples, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        float magnitude = std::fabs(samples[i]);
        if (!(magnitude <= 3.4e38f)) continue;  // not a number, or infinite
        peak_ = std::max(peak_, magnitude);
        ++counts_[binOf(magnitude)];
    }
    samples_ += static_cast<std::int64_t>(n);
}

void SoundLevels::addBytes(const std::uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        carried_[carriedBytes_++] = bytes[i];
        if (carriedBytes_ < sizeof carried_) continue;
        float sample;
        std::memcpy(&sample, carried_, sizeof sample);
        add(&sample, 1);
        carriedBytes_ = 0;
    }
}

double SoundLevels::shareClippedAt(double gain) const
{
    if (samples_ == 0 || gain <= 0) return 0;
    std::uint32_t limit = binOf(static_cast<float>(std::min(1 / gain, 3.4e38)));
    std::int64_t clipped = 0;
    for (std::size_t bin = limit + 1; bin < counts_.size(); ++bin) clipped += counts_[bin];
    return static_cast<double>(clipped) / static_cast<double>(samples_);
}

}  // namespace tarvmake
