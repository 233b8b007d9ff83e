#pragma once
// A file written whole under a hidden temporary name in its own folder
// (platform/hidden_temporary.h) and renamed to its name when complete. The
// temporary name goes with the owner unless committed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/uio.h>

namespace tarvmake {

class TempFile {
public:
    // Throws Failure naming the path and the system's reason.
    explicit TempFile(const std::string& path);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const iovec* parts, int count);
    void write(const void* bytes, std::size_t n);
    // Puts bytes back at an offset already written (sizes filled in at the end).
    void writeAt(std::int64_t offset, const void* bytes, std::size_t n);
    std::int64_t size() const { return size_; }
    const std::string& path() const { return path_; }
    void commit();

private:
    [[noreturn]] void fail(int error);

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::int64_t size_ = 0;
};

}  // namespace tarvmake
