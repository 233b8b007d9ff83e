#pragma once
// How loud a sound is, as tarvmake's first reading of it finds: its
// loudest sample, for --normalize, and how many samples stand at each
// level, so that the share of them a gain pushes past full scale is known
// before the sound is written.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvmake {

class SoundLevels {
public:
    SoundLevels();
    // Samples as 32-bit floats, full scale 1.
    void add(const float* samples, std::size_t n);
    // The same as little-endian bytes, in pieces of any length: a sample
    // cut between two pieces is counted with the second.
    void addBytes(const std::uint8_t* bytes, std::size_t n);
    double peak() const { return peak_; }
    // The share of the samples beyond full scale once multiplied by gain;
    // exact to a 256th of an octave of level.
    double shareClippedAt(double gain) const;

private:
    std::vector<std::int64_t> counts_;  // by the top bits of the magnitude's float form
    std::int64_t samples_ = 0;
    float peak_ = 0;
    std::uint8_t carried_[sizeof(float)] = {};
    std::size_t carriedBytes_ = 0;
};

}  // namespace tarvmake
