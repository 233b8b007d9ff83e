#pragma once
// The promise of every run: an output file, if any, is the 14-byte header
// followed by whole frame records, or empty when the run ended before the
// header was written.

#include "format/tarvex_format.h"

#include <cstddef>
#include <cstdint>

inline bool holdsWholeRecords(const std::uint8_t* file, std::size_t size)
{
    if (size == 0) return true;
    TarvexHeader header;
    auto fileBytes = static_cast<std::int64_t>(size);
    HeaderProblem problem = decodeTarvexHeader(file, fileBytes, header);
    if (problem == HeaderProblem::emptyRecords) return fileBytes == fileHeaderBytes;
    return problem == HeaderProblem::none && recordLayout(header, fileBytes).cutBytes == 0;
}
