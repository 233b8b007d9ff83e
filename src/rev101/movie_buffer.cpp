#include "rev101/movie_buffer.h"

#include <algorithm>
#include <cstring>

void startMovieBuffer(MovieBuffer& movie, ByteFile& avi)
{
    movie.avi = &avi;
    movie.p = movieBlockBytes;
    movie.filled = 0;
}

void refillMovieBuffer(MovieBuffer& movie)
{
    movie.filled = static_cast<std::int32_t>(readBytes(*movie.avi, movie.bytes, movieBlockBytes));
}

void skipMovieBytes(MovieBuffer& movie, std::int64_t n)
{
    if (n < 0) return;
    while (n > movieBlockBytes - 1) {
        n -= movieBlockBytes;
        refillMovieBuffer(movie);
        // Past the end every further block is zeros like this one.
        if (movie.filled == 0) n %= movieBlockBytes;
    }
    movie.p += static_cast<std::int32_t>(n);
    refillWhenUsedUp(movie);
}

void readMovieBytes(MovieBuffer& movie, std::uint8_t* dst, std::size_t n)
{
    // Byte by byte from p on, copied a block's remainder at a time.
    while (n > 0) {
        refillWhenUsedUp(movie);
        std::size_t step = std::min(n, static_cast<std::size_t>(movieBlockBytes - movie.p));
        std::memcpy(dst, movie.bytes + movie.p, step);
        movie.p += static_cast<std::int32_t>(step);
        dst += step;
        n -= step;
    }
}

bool movieAtEnd(MovieBuffer& movie) { return movie.p >= movie.filled && atEndOfFile(*movie.avi); }
