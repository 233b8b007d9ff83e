#include "output/output_file.h"

#include "platform/stop_signals.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

// Drops what follows the last whole record: the bytes still in the stream
// never leave it, and those that reached a regular file are cut off. An
// output that never got its header is removed.
static void dropUnfinished(OutputFile& output)
{
    std::FILE* stream = output.file.get();
    if (output.written > output.committed) {
        __fpurge(stream);
        if (output.made.regular) {
            [[maybe_unused]] int cut = ftruncate(fileno(stream), output.committed);
        }
    }
    if (output.committed == 0) removeOwnFile(output.path.c_str(), output.made);
}

static void closeSilently(OutputFile& output)
{
    if (!output.file) return;
    dropUnfinished(output);
    output.file.reset();
}

OutputFile::~OutputFile() { closeSilently(*this); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept
{
    if (this == &other) return *this;
    closeSilently(*this);
    buffer = std::move(other.buffer);
    file = std::move(other.file);
    path = std::move(other.path);
    made = other.made;
    written = other.written;
    committed = other.committed;
    writeError = other.writeError;
    return *this;
}

std::string writeFailureReason(const WriteFailure& failure)
{
    return failure.error == ENXIO ? "nothing reads from the FIFO" : std::strerror(failure.error);
}

bool stoppedBySignal(const WriteFailure& failure) { return failure.error == EINTR && stopSignalReceived(); }

// A FIFO is opened without waiting for a reader: with none the open fails
// at once instead of holding the program for ever.
static int openEmptied(const std::string& path)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // a slow reader is waited for
    return fd;
}

void openOutputFile(OutputFile& output, const std::string& path) { openOutputDescriptor(output, openEmptied(path), path); }

void openOutputDescriptor(OutputFile& output, int fd, const std::string& path)
{
    output = OutputFile{};
    output.path = path;
    std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!stream) {
        int error = errno;
        if (fd >= 0) close(fd);
        throw WriteFailure{path, error};
    }
    output.file.reset(stream);
    output.made = identityOf(fd);
    // Large enough that a whole frame record of 216 lines leaves in one or two writes.
    output.buffer = std::make_unique_for_overwrite<char[]>(fileBufferBytes);
    std::setvbuf(stream, output.buffer.get(), _IOFBF, fileBufferBytes);
}

void writeOutputBytes(OutputFile& output, const std::uint8_t* bytes, std::size_t n)
{
    // After a failed write nothing more is tried: finishRecord reports it.
    if (output.writeError) return;
    errno = 0;
    if (std::fwrite(bytes, 1, n, output.file.get()) < n) output.writeError = errno ? errno : EIO;
    output.written += static_cast<std::int64_t>(n);
}

void finishRecord(OutputFile& output)
{
    errno = 0;
    if (!output.writeError && std::fflush(output.file.get()) != 0) output.writeError = errno ? errno : EIO;
    if (!output.writeError) {
        output.committed = output.written;
        return;
    }
    closeSilently(output);
    throw WriteFailure{output.path, output.writeError};
}

std::optional<WriteFailure> closeOutputFile(OutputFile& output)
{
    if (!output.file) return std::nullopt;
    dropUnfinished(output);
    if (std::fclose(output.file.release()) == 0) return std::nullopt;
    return WriteFailure{output.path, errno};
}
