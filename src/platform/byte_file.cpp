#include "platform/byte_file.h"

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

static std::FILE* openWithoutWaiting(const std::string& path)
{
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        pollfd writerWrote{fd, POLLIN, 0};
        poll(&writerWrote, 1, fifoWriterWaitMs);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

bool openForReading(ByteFile& file, const std::string& path)
{
    file.file = openWithoutWaiting(path);
    if (file.file) std::setvbuf(file.file, file.buffer, _IOFBF, sizeof file.buffer);
    struct stat info;
    file.seekable = file.file && fstat(fileno(file.file), &info) == 0 && S_ISREG(info.st_mode);
    return file.file != nullptr;
}

void closeFile(ByteFile& file)
{
    if (file.file) std::fclose(file.file);
    file.file = nullptr;
}

std::size_t readBytes(ByteFile& file, std::uint8_t* dst, std::size_t n)
{
    std::size_t got = file.file ? std::fread(dst, 1, n, file.file) : 0;
    if (got < n) std::memset(dst + got, 0, n - got);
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
    if (file.seekable) {
        struct stat info;
        off_t at = ftello(file.file);
        if (fstat(fileno(file.file), &info) == 0 && at >= 0) {
            // Seeking is the same as reading and dropping, but a bogus size
            // must not leave the position beyond the end.
            off_t target = info.st_size - at < n ? info.st_size : at + static_cast<off_t>(n);
            if (fseeko(file.file, target, SEEK_SET) == 0) return;
        }
    }
    std::uint8_t dropped[4096];
    while (n > 0) {
        std::size_t step = n < static_cast<std::int64_t>(sizeof dropped) ? static_cast<std::size_t>(n) : sizeof dropped;
        if (std::fread(dropped, 1, step, file.file) < step) return;
        n -= static_cast<std::int64_t>(step);
    }
}

bool atEndOfFile(ByteFile& file)
{
    if (!file.file) return true;
    int c = std::getc(file.file);
    if (c == EOF) return true;
    std::ungetc(c, file.file);
    return false;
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

bool sameFile(const std::string& path, const ByteFile& open)
{
    struct stat named, opened;
    return open.file && stat(path.c_str(), &named) == 0 && fstat(fileno(open.file), &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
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
