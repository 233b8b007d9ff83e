#pragma once
// The movie data as revision 1.01 reads it: through one buffer of 8192
// bytes, refilled block by block from the AVI. Data that the walk passes
// over is read and dropped, never sought over. Bytes past the end of the AVI
// read as zero.

#include "platform/byte_file.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t movieBlockBytes = 8192;

struct MovieBuffer {
    ByteFile* avi;
    std::uint8_t bytes[movieBlockBytes];
    std::int32_t p;       // the next unread byte; movieBlockBytes when used up
    std::int32_t filled;  // how many bytes of the last block came from the AVI
};

// The buffer counts as used up, so the first byte read fills it from where
// the AVI stands now.
void startMovieBuffer(MovieBuffer& movie, ByteFile& avi);

// Reads the next block into the whole buffer.
void refillMovieBuffer(MovieBuffer& movie);

// p past the buffer's last byte: on into the next block.
inline void refillWhenUsedUp(MovieBuffer& movie)
{
    if (movie.p > movieBlockBytes - 1) {
        movie.p -= movieBlockBytes;
        refillMovieBuffer(movie);
    }
}

// Passes over the next n bytes (nothing for n <= 0).
void skipMovieBytes(MovieBuffer& movie, std::int64_t n);

// The next n bytes, as many reads of one byte at p would give them.
void readMovieBytes(MovieBuffer& movie, std::uint8_t* dst, std::size_t n);

// True when every byte of the AVI has been read through the buffer.
bool movieAtEnd(MovieBuffer& movie);
