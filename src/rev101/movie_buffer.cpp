#include "rev101/movie_buffer.h"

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
    if (movie.p > movieBlockBytes - 1) {
        movie.p -= movieBlockBytes;
        refillMovieBuffer(movie);
    }
}

void readMovieBytes(MovieBuffer& movie, std::uint8_t* dst, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) dst[i] = nextMovieByte(movie);
}

bool movieAtEnd(MovieBuffer& movie) { return movie.p >= movie.filled && atEndOfFile(*movie.avi); }
