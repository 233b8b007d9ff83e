#include "platform/byte_file.h"

#include "platform/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <sys/stat.h>

// A FIFO waits a few seconds for a writer to come and then reads as it
// comes; one that gets none reads as an empty file, instead of holding the
// program for ever in its open.
static constexpr int fifoWriterWaitMs = 5000;

// A read that finds no byte yet looks again this often, so a stop signal
// that came just before it began is seen soon.
static constexpr int waitStepMs = 100;

// The descriptor stays non-blocking: a read that would wait polls instead,
// and so never holds the program past a stop signal.
static int openWithoutWaiting(const std::string& path, struct stat& info)
{
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    if (S_ISFIFO(info.st_mode)) {
        pollfd writerWrote{fd, POLLIN, 0};
        poll(&writerWrote, 1, fifoWriterWaitMs);
    }
    return fd;
}

void adoptStream(ByteFile& file, std::FILE* stream, const std::string& path)
{
    closeFile(file);
    file.file.reset(stream);
    file.path = path;
    file.position = 0;
    file.size = -1;
}

bool openForReading(ByteFile& file, const std::string& path)
{
    closeFile(file);
    struct stat info;
    int fd = openWithoutWaiting(path, info);
    std::FILE* stream = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!stream) {
        if (fd >= 0) close(fd);
        return false;
    }
    adoptStream(file, stream, path);
    if (!file.buffer) file.buffer = std::make_unique_for_overwrite<char[]>(fileBufferBytes);
    std::setvbuf(stream, file.buffer.get(), _IOFBF, fileBufferBytes);
    if (S_ISREG(info.st_mode)) file.size = info.st_size;
    return true;
}

void closeFile(ByteFile& file) { file.file.reset(); }

// Waits until the file has a byte or its end to give, or until a stop
// signal's grace is over.
static void waitForBytes(const ByteFile& file, int error)
{
    pollfd waiting{fileno(file.file.get()), POLLIN, 0};
    if (waiting.fd < 0) throw ReadFailure{file.path, error};
    for (;;) {
        if (stopSignalGraceOver()) throw ReadFailure{file.path, EINTR};
        int ready = poll(&waiting, 1, waitStepMs);
        if (ready > 0) return;
        if (ready < 0 && errno != EINTR) throw ReadFailure{file.path, errno};
    }
}

// A short read that met no end: the file has nothing yet (wait), or it failed.
static bool readCanGoOn(ByteFile& file, int error)
{
    std::FILE* stream = file.file.get();
    if (std::feof(stream) || !std::ferror(stream)) return false;
    std::clearerr(stream);
    if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) throw ReadFailure{file.path, error ? error : EIO};
    waitForBytes(file, error);
    return true;
}

std::size_t readBytes(ByteFile& file, std::uint8_t* dst, std::size_t n)
{
    std::size_t got = 0;
    while (file.file && got < n) {
        errno = 0;
        got += std::fread(dst + got, 1, n - got, file.file.get());
        if (got == n || !readCanGoOn(file, errno)) break;
    }
    if (got < n) std::memset(dst + got, 0, n - got);
    file.position += static_cast<std::int64_t>(got);
    return got;
}

std::int16_t readLe16(ByteFile& file)
{
    std::uint8_t b[2];
    readBytes(file, b, 2);
    return static_cast<std::int16_t>(b[0] | b[1] << 8);
}

std::int32_t readLe32(ByteFile& file)
{
    std::uint8_t b[4];
    readBytes(file, b, 4);
    return littleEndian32(b);
}

ChunkId readChunkId(ByteFile& file)
{
    ChunkId id;
    readBytes(file, reinterpret_cast<std::uint8_t*>(id.data()), 4);
    return id;
}

void skipBytes(ByteFile& file, std::int64_t n)
{
    if (n <= 0 || !file.file) return;
    // A distance within the stream's buffer is read and dropped there, with
    // no call to the system; a regular file is sought over a longer one,
    // never beyond its end as the open found it.
    if (file.size >= 0 && n > static_cast<std::int64_t>(fileBufferBytes)) {
        std::int64_t target = std::max(file.position, std::min(file.size, file.position + n));
        if (fseeko(file.file.get(), target, SEEK_SET) == 0) {
            file.position = target;
            return;
        }
    }
    std::uint8_t dropped[4096];
    while (n > 0) {
        std::size_t step = n < static_cast<std::int64_t>(sizeof dropped) ? static_cast<std::size_t>(n) : sizeof dropped;
        if (readBytes(file, dropped, step) < step) return;
        n -= static_cast<std::int64_t>(step);
    }
}

bool atEndOfFile(ByteFile& file)
{
    while (file.file) {
        errno = 0;
        int c = std::getc(file.file.get());
        if (c != EOF) {
            std::ungetc(c, file.file.get());
            return false;
        }
        if (!readCanGoOn(file, errno)) break;
    }
    return true;
}

bool seekTo(ByteFile& file, std::int64_t offset)
{
    if (!file.file || fseeko(file.file.get(), offset, SEEK_SET) != 0) return false;
    file.position = offset;
    return true;
}

PathProblem pathProblem(const std::string& path)
{
    if (path.empty()) return PathProblem::empty;
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return PathProblem::none;
    struct stat info;
    std::string directory = path.substr(0, slash);
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return PathProblem::missingDirectory;
    return PathProblem::none;
}

static bool sameIdentity(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sameFile(const std::string& path, const ByteFile& open)
{
    struct stat named, opened;
    return open.file && stat(path.c_str(), &named) == 0 && fstat(fileno(open.file.get()), &opened) == 0 &&
           sameIdentity(named, opened);
}

bool sameFile(const std::string& path, const std::string& other)
{
    struct stat a, b;
    return stat(path.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && sameIdentity(a, b);
}
FileIdentity identityOf(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return FileIdentity{false, 0, 0};
    return FileIdentity{true, info.st_dev, info.st_ino};
}

void removeOwnFile(const char* path, const FileIdentity& identity)
{
    struct stat info;
    if (identity.regular && lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == identity.device &&
        info.st_ino == identity.inode)
        unlink(path);
}

static bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

static bool equalIgnoringCase(const char* a, const std::string& b)
{
    auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    return a[i] == '\0' && i == b.size();
}

// The first name in folder, in byte order, that equals name without regard to case.
static std::string entryIgnoringCase(const std::string& folder, const std::string& name)
{
    std::string found;
    DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
    if (!entries) return name;
    while (const dirent* entry = readdir(entries))
        if (equalIgnoringCase(entry->d_name, name) && (found.empty() || found > entry->d_name)) found = entry->d_name;
    closedir(entries);
    return found.empty() ? name : found;
}

std::string findIgnoringCase(const std::string& path)
{
    if (path.empty() || exists(path)) return path;
    std::string found = path[0] == '/' ? "/" : "";
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(at, end - at);
        at = end + 1;
        if (component.empty()) continue;
        std::string folder = found;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        found = folder + (exists(folder + component) ? component : entryIgnoringCase(folder, component));
    }
    return found;
}
