#pragma once
// Files of bytes read strictly forward. Reads past the end give zero bytes,
// which is what every reader of the converter relies on. A read that fails
// throws ReadFailure, so no reader tests every read and no record is made
// of bytes that never came.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/types.h>

// The stream's buffer: a movie is read a row at a time, and this many bytes
// of it come with each call to the system.
inline constexpr std::size_t fileBufferBytes = 1 << 16;

struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// An open file, closed when it goes. Moving hands the stream and its buffer
// on together; a ByteFile is never copied.
struct ByteFile {
    std::unique_ptr<char[]> buffer;                 // the stream's; outlives it
    std::unique_ptr<std::FILE, StreamCloser> file;  // null while closed
    std::string path;
    std::int64_t position = 0;  // bytes read or passed over so far
    std::int64_t size = -1;     // a regular file's size, taken at the open; -1 for others
};

// What ended a read: the system's reason, or EINTR when a stop signal came
// while the read waited for a writer that did not go on.
struct ReadFailure {
    std::string path;
    int error;
};

// Opens a file of bytes (a directory is none). A FIFO waits a few seconds
// for a writer and is then read as its bytes come.
bool openForReading(ByteFile& file, const std::string& path);
// A stream opened elsewhere (memory, a cookie), read through the same calls.
void adoptStream(ByteFile& file, std::FILE* stream, const std::string& path);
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

using ChunkId = std::array<char, 4>;

std::int16_t readLe16(ByteFile& file);
std::int32_t readLe32(ByteFile& file);
ChunkId readChunkId(ByteFile& file);

// Passes over n bytes (nothing for n <= 0), never beyond the end of the file.
void skipBytes(ByteFile& file, std::int64_t n);

// True when no byte is left to read.
bool atEndOfFile(ByteFile& file);

// Reads from `offset` on next (a regular file); false when it cannot.
bool seekTo(ByteFile& file, std::int64_t offset);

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
bool sameFile(const std::string& path, const std::string& other);

// The file an open descriptor stands for. Only a regular file that the
// program opened and emptied itself is ever removed again, and only while
// its path still names it: never a device or FIFO answered as the output.
struct FileIdentity {
    bool regular;
    dev_t device;
    ino_t inode;
};
FileIdentity identityOf(int fd);
// Removes path when it names that very regular file; safe in a signal handler.
void removeOwnFile(const char* path, const FileIdentity& identity);
