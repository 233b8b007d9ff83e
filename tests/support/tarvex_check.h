#pragma once
// The promise of every run: an output file, if any, is the 14-byte header
// followed by whole frame records, or empty when the run ended before the
// header was written.

#include <cstddef>
#include <cstdint>

inline bool holdsWholeRecords(const std::uint8_t* file, std::size_t size)
{
    if (size == 0) return true;
    if (size < 14) return false;
    auto field = [&](int at) { return static_cast<std::int16_t>(file[at] << 8 | file[at + 1]); };
    long samples = field(4), channels = field(8), height = field(10);
    long record = 240L * (height > 0 ? height : 0) + samples * (channels == 2 ? 2 : 1);
    long records = static_cast<long>(size) - 14;
    return record == 0 ? records == 0 : records % record == 0;
}
