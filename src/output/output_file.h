#pragma once
// An output file written front to back in records: bytes are handed on,
// and each finished record is the new point the file may be cut back to.
// The converters' Tarvex files and tarvplay's WAV exports are written so.

#include "platform/byte_file.h"
#include "platform/console.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/types.h>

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
    bool errorStops = false;      // revision 1.01: failures come to the platform's error stop

    OutputFile() = default;
    OutputFile(OutputFile&& other) noexcept = default;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();
};

// Opens the file emptied, for writing from its first byte; a failure is
// reported with the system's reason and ends the run (status 1), a FIFO
// that nothing reads among them. With errorStops every failure of the file
// is an error stop instead, a write that the disk cannot take naming
// "Disk full".
void openOutputFile(OutputFile& output, const std::string& path, Console& console, bool errorStops);

// The same over a descriptor the caller opened (-1 with errno: the failure);
// path names it in messages.
void openOutputDescriptor(OutputFile& output, int fd, const std::string& path, Console& console, bool errorStops);

void writeOutputBytes(OutputFile& output, const std::uint8_t* bytes, std::size_t n);

// Ends a record: it reaches the file whole, or the file is cut back to the
// last whole record and the run ends with the reason (128 + the signal when
// a stop signal ended a write that waited on a reader).
void finishRecord(OutputFile& output, Console& console);

// Closes the file; false (after reporting) when its last bytes did not reach it.
bool closeOutputFile(OutputFile& output, Console& console);
