#pragma once
// The walk through the movie data that both revisions make: chunk header,
// key poll, end of file, LIST entered, frame chunks of stream 0 handed to
// the caller's frame step, every other chunk passed over with its pad byte,
// then the frame count.
//
// The movie is anything that is a MovieBytes (the AVI file itself, or
// revision 1.01's MovieBuffer); the frame step is the caller's callable.
// Both are resolved at compile time, so no byte goes through a pointer call.

#include "encoder/picture.h"
#include "platform/byte_file.h"
#include "platform/key_poll.h"
#include "platform/stop_signals.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>

enum class LoopEnd { quitKey, stopSignal, endOfMovie, frameCountReached };

inline constexpr int quitKey = 'q';

// What the walk reads the movie through: n bytes into dst (zeros past the
// end), n bytes passed over (nothing for n <= 0), and whether every byte
// has been read.
template <class Movie>
concept MovieBytes = requires(Movie& movie, std::uint8_t* dst, std::size_t n, std::int64_t count) {
    readMovieBytes(movie, dst, n);
    skipMovieBytes(movie, count);
    { movieAtEnd(movie) } -> std::same_as<bool>;
};

// The revision 1.03 movie: the AVI file read directly.
inline void readMovieBytes(ByteFile& movie, std::uint8_t* dst, std::size_t n) { readBytes(movie, dst, n); }
inline void skipMovieBytes(ByteFile& movie, std::int64_t n) { skipBytes(movie, n); }
inline bool movieAtEnd(ByteFile& movie) { return atEndOfFile(movie); }
static_assert(MovieBytes<ByteFile>);

// What the walk hands a frame chunk to: called with the movie standing at
// the chunk's data and the chunk's size, it takes the data through
// readFrameRows, which leaves the movie at the next chunk.
template <class Step, class Movie>
concept FrameStep = std::invocable<Step&, Movie&, std::int32_t>;

template <MovieBytes Movie>
std::int32_t readMovieLe32(Movie& movie)
{
    std::uint8_t b[4];
    readMovieBytes(movie, b, 4);
    return littleEndian32(b);
}

inline bool isFrameChunk(const ChunkId& id) { return idIs(id, "00dc") || idIs(id, "00db"); }

// Data of size s, plus the pad byte behind an odd size; nothing for s <= 0.
inline std::int64_t paddedSize(std::int32_t size) { return size <= 0 ? 0 : std::int64_t{size} + (size & 1); }

// How a frame chunk's data becomes the picture. A chunk of height x 640
// bytes is read whole. A chunk of size 0 (a repeated frame, as some writers
// store it) repeats the picture as it stands. Any other size is read as far
// as it goes, the missing rows black, and the rest is passed over, so the
// walk stays in step with the chunks. A negative size says nothing and is
// read as height x 640 bytes.
struct FrameChunk {
    bool repeatPicture;
    std::int64_t pictureBytes;  // bytes of the chunk read as rows
    std::int64_t restBytes;     // passed over behind the rows
};

inline FrameChunk frameChunkLayout(std::int32_t size, std::int16_t height)
{
    std::int64_t picture = std::int64_t{rowInputBytes} * std::max<std::int16_t>(height, 0);
    if (size == 0) return FrameChunk{true, 0, 0};
    if (size < 0) return FrameChunk{false, picture, 0};
    std::int64_t read = std::min<std::int64_t>(size, picture);
    return FrameChunk{false, read, paddedSize(size) - read};
}

// The next `count` picture rows of a frame chunk, in one read: they follow
// each other in the chunk as in the group. Rows beyond the chunk's data
// are black.
template <MovieBytes Movie>
void readFrameRowsAtOnce(Movie& movie, std::uint8_t* rows, int count, std::int64_t& pictureBytesLeft)
{
    auto wanted = static_cast<std::size_t>(rowInputBytes) * static_cast<std::size_t>(count);
    auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(wanted), pictureBytesLeft));
    readMovieBytes(movie, rows, n);
    std::memset(rows + n, 0, wanted - n);
    pictureBytesLeft -= static_cast<std::int64_t>(n);
}

// Picture rows in the order the movie stores them: bottom row first, or
// top row first for a top-down movie. Returns the FrameImage index.
inline std::int16_t rowIndex(int rowsRead, std::int16_t height, bool topDown)
{
    return static_cast<std::int16_t>(topDown ? rowsRead : height - 1 - rowsRead);
}

// Rows handed on together, as many as the reader takes at once (the coder
// codes that many side by side): row i of the group stands in bytes[i] and is
// row y[i] of the FrameImage.
template <int Rows>
struct RowGroup {
    int count;  // 1 to Rows
    std::int16_t y[Rows];
    std::uint8_t bytes[Rows][rowInputBytes];
};

// Reads the picture rows of a frame chunk in the order the movie stores
// them, one read per group, and hands them to codeRows a group at a time, the
// last group of a frame holding what is left; then passes over the rest of
// the chunk. A repeated frame hands no row: the picture stays as it stands.
template <MovieBytes Movie, int Rows, class GroupStep>
void readFrameRows(Movie& movie, std::int32_t chunkSize, std::int16_t height, bool topDown, RowGroup<Rows>& group,
                   GroupStep&& codeRows)
{
    FrameChunk chunk = frameChunkLayout(chunkSize, height);
    if (chunk.repeatPicture) return;
    std::int64_t left = chunk.pictureBytes;
    for (int rowsRead = 0; rowsRead < height; rowsRead += group.count) {
        group.count = std::min(Rows, height - rowsRead);
        readFrameRowsAtOnce(movie, reinterpret_cast<std::uint8_t*>(&group.bytes), group.count, left);
        for (int i = 0; i < group.count; ++i) group.y[i] = rowIndex(rowsRead + i, height, topDown);
        codeRows(group);
    }
    skipMovieBytes(movie, chunk.restBytes);
}

template <MovieBytes Movie, FrameStep<Movie> Step>
LoopEnd walkMovieChunks(Movie& movie, const KeyPoll& keys, std::int32_t frameCount, Step&& frameStep)
{
    std::int32_t framesWritten = 0;
    for (;;) {
        ChunkId id;
        readMovieBytes(movie, reinterpret_cast<std::uint8_t*>(id.data()), 4);
        std::int32_t size = readMovieLe32(movie);
        if (pollKey(keys) == quitKey) return LoopEnd::quitKey;
        if (stopSignalReceived()) return LoopEnd::stopSignal;
        if (movieAtEnd(movie)) return LoopEnd::endOfMovie;
        if (idIs(id, "LIST")) {
            skipMovieBytes(movie, 4);  // the list type: the walk steps into every list
            continue;
        }
        if (isFrameChunk(id)) {
            frameStep(movie, size);
            ++framesWritten;
        } else {
            skipMovieBytes(movie, paddedSize(size));
        }
        if (framesWritten == frameCount) return LoopEnd::frameCountReached;
    }
}
