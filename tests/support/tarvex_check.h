#pragma once
// The promise of every run: an output file, if any, is the 14-byte header
// followed by whole frame records, or empty when the run ended before the
// header was written. The header's values are not judged: a movie without a
// main header converts with width 0.

#include "format/tarvex_format.h"

#include <cstddef>
#include <cstdint>

namespace testsupport {

inline bool holdsWholeRecords(const std::uint8_t* file, std::size_t size)
{
    if (size == 0) return true;
    auto fileBytes = static_cast<std::int64_t>(size);
    if (fileBytes < fileHeaderBytes) return false;
    RecordLayout layout = recordLayout(headerFields(file), fileBytes);
    return layout.recordBytes == 0 ? fileBytes == fileHeaderBytes : layout.cutBytes == 0;
}

}  // namespace testsupport
