#pragma once
// Files of bytes read strictly forward. Reads past the end give zero bytes,
// which is what every reader of the converter relies on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The stream's buffer: a movie is read a row at a time, and this many bytes
// of it come with each call to the system.
inline constexpr std::size_t fileBufferBytes = 1 << 16;

struct ByteFile {
    std::FILE* file;
    bool seekable;
    char buffer[fileBufferBytes];  // the stream's while it is open
};

using ChunkId = std::array<char, 4>;

bool openForReading(ByteFile& file, const std::string& path);
void closeFile(ByteFile& file);

// Fills dst with n bytes; what the file does not hold reads as zero.
// Returns how many bytes came from the file.
std::size_t readBytes(ByteFile& file, std::uint8_t* dst, std::size_t n);

// A 32-bit little-endian value from four bytes, read as signed.
inline std::int32_t littleEndian32(const std::uint8_t* b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

std::int16_t readLe16(ByteFile& file);
std::int32_t readLe32(ByteFile& file);
ChunkId readChunkId(ByteFile& file);

// Passes over n bytes (nothing for n <= 0), never beyond the end of the file.
void skipBytes(ByteFile& file, std::int64_t n);

// True when no byte is left to read.
bool atEndOfFile(ByteFile& file);

inline bool idIs(const ChunkId& id, const char (&text)[5])
{
    return id[0] == text[0] && id[1] == text[1] && id[2] == text[2] && id[3] == text[3];
}

// Why a path cannot name a file at all (revision 1.01 stops on these).
enum class PathProblem { none, empty, missingDirectory };
PathProblem pathProblem(const std::string& path);

// The name under which a path finds its file where names differ in case (a
// DOS path is capitalised, this file system is case-sensitive): the path
// itself when it names something; otherwise, component by component, the
// component as written when it exists, else the first name of the folder in
// byte order that equals it without regard to case (ASCII letters), else the
// component as written.
std::string findIgnoringCase(const std::string& path);

// True when both name the same existing file.
bool sameFile(const std::string& path, const ByteFile& open);
