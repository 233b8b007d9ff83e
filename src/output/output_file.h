#pragma once
// An output file written front to back in records: bytes are handed on,
// and each finished record is the new point the file may be cut back to.
// The converters' Tarvex files and tarvplay's WAV exports are written so.

#include "platform/byte_file.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

// What ended the output: its path and the system's reason (errno's value).
// ENXIO is the open's report of a FIFO that nothing reads from, EINTR with
// a stop signal received a write that waited on a reader and was stopped.
// Each program words it in its own way.
struct WriteFailure {
    std::string path;
    int error;
};

// The reason as a line gives it after the path: the system's words, or
// "nothing reads from the FIFO".
std::string writeFailureReason(const WriteFailure& failure);

// True when a stop signal, not the file, ended the write.
bool stoppedBySignal(const WriteFailure& failure);

// The output, open from openOutputFile on, closed when it goes. Whatever
// follows the last whole record is dropped at the close, and a file that
// never finished its first record (a header) is removed, so no end leaves
// a cut record or an output without its header behind.
struct OutputFile {
    std::unique_ptr<char[]> buffer;                 // the stream's; outlives it
    std::unique_ptr<std::FILE, StreamCloser> file;  // null while closed
    std::string path;
    FileIdentity made{};          // the regular file opened and emptied, if it is one
    off_t written = 0;            // bytes handed to the stream
    off_t committed = 0;          // the end of the last whole record (or of the header)
    int writeError = 0;           // the reason of the first write that failed

    OutputFile() = default;
    OutputFile(OutputFile&& other) noexcept = default;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();
};

// Opens the file emptied, for writing from its first byte; throws
// WriteFailure when it cannot, a FIFO that nothing reads among them.
void openOutputFile(OutputFile& output, const std::string& path);

// The same over a descriptor the caller opened (-1 with errno: the failure);
// path names it in the failure.
void openOutputDescriptor(OutputFile& output, int fd, const std::string& path);

void writeOutputBytes(OutputFile& output, const std::uint8_t* bytes, std::size_t n);

// Ends a record: it reaches the file whole, or the file is cut back to the
// last whole record, closed, and WriteFailure thrown with the reason.
void finishRecord(OutputFile& output);

// Closes the file; the failure when its last bytes did not reach it.
std::optional<WriteFailure> closeOutputFile(OutputFile& output);
