#include "tarvmake/temp_file.h"

#include "tarvmake/run_end.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvmake {

namespace {

// A name of the same folder, hidden, that no other file holds.
std::string temporaryPattern(const std::string& path)
{
    std::filesystem::path p(path);
    std::string folder = p.parent_path().string();
    return (folder.empty() ? std::string() : folder + "/") + "." + p.filename().string() + ".tarvmake-XXXXXX";
}

mode_t creationMode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TempFile::TempFile(const std::string& path) : path_(path), temporary_(temporaryPattern(path))
{
    fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temporary_.clear();
        fail(errno);
    }
    fchmod(fd_, creationMode());  // as an ordinary new file, not mkstemp's 0600
}

TempFile::~TempFile()
{
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void TempFile::fail(int error)
{
    throw Failure{"cannot write " + path_ + ": " + std::strerror(error)};
}

void TempFile::write(const iovec* parts, int count)
{
    iovec rest[4];
    std::memcpy(rest, parts, sizeof(iovec) * static_cast<std::size_t>(count));
    iovec* next = rest;
    while (count > 0) {
        ssize_t written = writev(fd_, next, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        size_ += written;
        // Past the parts written whole, into the one written in part.
        auto n = static_cast<std::size_t>(written);
        while (count > 0 && n >= next->iov_len) {
            n -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + n;
            next->iov_len -= n;
        }
    }
}

void TempFile::write(const void* bytes, std::size_t n)
{
    iovec part{const_cast<void*>(bytes), n};
    write(&part, 1);
}

void TempFile::writeAt(std::int64_t offset, const void* bytes, std::size_t n)
{
    if (pwrite(fd_, bytes, n, offset) != static_cast<ssize_t>(n)) fail(errno ? errno : EIO);
}

void TempFile::commit()
{
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) fail(errno);
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
    temporary_.clear();
}

}  // namespace tarvmake
