#include "rev101/movie_buffer.h"

#include "support/program_run.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

std::uint8_t patternByte(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + i / 251); }

std::uint8_t readOneByte(MovieBuffer& movie)
{
    std::uint8_t byte;
    readMovieBytes(movie, &byte, 1);
    return byte;
}

struct BufferedFile {
    ScratchFolder folder;
    ByteFile avi{};
    MovieBuffer movie{};
};

// A file of n pattern bytes, read directly up to 'direct', then through the buffer.
void openPattern(BufferedFile& file, std::size_t n, std::size_t direct)
{
    std::string path = file.folder.path("movie.bin");
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = patternByte(i);
    ASSERT_TRUE(writeFileBytes(path, bytes));
    ASSERT_TRUE(openForReading(file.avi, path));
    skipBytes(file.avi, static_cast<std::int64_t>(direct));
    startMovieBuffer(file.movie, file.avi);
}

TEST(MovieBuffer, ReadsOnFromWhereTheHeaderWalkStopped)
{
    BufferedFile file;
    openPattern(file, 20000, 100);
    for (std::size_t i = 100; i < 20000; ++i) ASSERT_EQ(readOneByte(file.movie), patternByte(i)) << "byte " << i;
    EXPECT_TRUE(movieAtEnd(file.movie));
    EXPECT_EQ(readOneByte(file.movie), 0);  // past the end
    closeFile(file.avi);
}

TEST(MovieBuffer, SkipsLandOnTheRightByte)
{
    BufferedFile file;
    openPattern(file, 50000, 0);
    struct Step {
        std::int64_t skip;
        std::size_t nextByte;
    };
    // Within a block, onto a block's last byte, across one block, over several.
    const Step steps[] = {{10, 10}, {8180, 8191}, {8191, 16383}, {3 * 8192 + 5, 16384 + 3 * 8192 + 5}, {0, 40966}};
    for (const Step& step : steps) {
        skipMovieBytes(file.movie, step.skip);
        ASSERT_EQ(readOneByte(file.movie), patternByte(step.nextByte)) << "after skipping " << step.skip;
    }
    EXPECT_FALSE(movieAtEnd(file.movie));
    skipMovieBytes(file.movie, 50000 - 40967 - 1);
    EXPECT_FALSE(movieAtEnd(file.movie));  // one byte left
    readOneByte(file.movie);
    EXPECT_TRUE(movieAtEnd(file.movie));
    closeFile(file.avi);
}

TEST(MovieBuffer, ReadsOfAnyLengthGiveTheBytesInOrder)
{
    // Shorter than a block, whole blocks from a block's start, from within
    // one, and across the end of the file into zeros.
    BufferedFile file;
    const std::size_t size = 100000, lengths[] = {1, 8191, 8192, 3 * 8192, 20480, 5, 2 * 8192 + 7, 40000, 8192};
    openPattern(file, size, 10);
    std::size_t at = 10;
    for (std::size_t length : lengths) {
        std::vector<std::uint8_t> got(length);
        readMovieBytes(file.movie, got.data(), length);
        for (std::size_t i = 0; i < length; ++i)
            ASSERT_EQ(got[i], at + i < size ? patternByte(at + i) : 0) << "byte " << i << " of a read of " << length << " at " << at;
        at += length;
        EXPECT_EQ(movieAtEnd(file.movie), at >= size) << "after a read of " << length << " at " << at - length;
    }
    closeFile(file.avi);
}

TEST(MovieBuffer, AHugeSkipPastTheEndEndsTheMovie)
{
    BufferedFile file;
    openPattern(file, 9000, 0);
    skipMovieBytes(file.movie, 0x7FFFFFFF + std::int64_t{1});
    EXPECT_TRUE(movieAtEnd(file.movie));
    EXPECT_EQ(readOneByte(file.movie), 0);
    closeFile(file.avi);
}

}  // namespace
