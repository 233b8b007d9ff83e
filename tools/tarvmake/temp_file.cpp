#include "tarvmake/temp_file.h"

#include "platform/hidden_temporary.h"
#include "tarvmake/run_end.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tarvmake {

TempFile::TempFile(const std::string& path) : path_(path)
{
    removeAbandonedTemporaries(folderOf(path), "tarvmake");
    fd_ = createHiddenTemporary(path, "tarvmake", temporary_);
    if (fd_ < 0) fail(errno);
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
