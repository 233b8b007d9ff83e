#include "temp_file.h"

#include "run_end.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char marker[] = ".tarvmake-";
constexpr std::size_t pidDigits = 10, randomLetters = 6;

// The hidden names beside a file NAME that temporaries take:
// ".NAME.tarvmake-PID-XXXXXX", NAME cut short where the whole would pass
// the longest name a folder holds. This gives the part before PID.
std::string temporaryPrefix(const std::string& name)
{
    std::size_t room = NAME_MAX - 1 - (sizeof marker - 1) - pidDigits - 1 - randomLetters;
    return "." + name.substr(0, room) + marker;
}

struct Place {
    std::string folder;  // "" for the current folder
    std::string name;
};

Place placeOf(const std::string& path)
{
    std::filesystem::path p(path);
    return Place{p.parent_path().string(), p.filename().string()};
}

std::string inFolder(const Place& place, const std::string& name)
{
    return place.folder.empty() ? name : place.folder + "/" + name;
}

// The process number in a temporary's name left by a run for the same
// name, or 0 for any other name.
pid_t leftBy(const std::string& entry, const std::string& name)
{
    std::string prefix = temporaryPrefix(name);
    if (entry.size() < prefix.size() + 2 + randomLetters || entry.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t dash = entry.size() - randomLetters - 1;
    std::string digits = entry.substr(prefix.size(), dash - prefix.size());
    if (entry[dash] != '-' || digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

// Temporaries for the same name, of this user, whose process has gone
// (ended by SIGKILL, or with the machine).
void removeAbandonedTemporaries(const Place& place)
{
    DIR* folder = opendir(place.folder.empty() ? "." : place.folder.c_str());
    if (!folder) return;
    while (dirent* entry = readdir(folder)) {
        pid_t pid = leftBy(entry->d_name, place.name);
        if (pid <= 0 || (kill(pid, 0) == 0 || errno != ESRCH)) continue;
        struct stat status {};
        if (fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == geteuid())
            unlinkat(dirfd(folder), entry->d_name, 0);
    }
    closedir(folder);
}

// The mode of the file the temporary replaces, or an ordinary new file's
// (not mkstemp's 0600).
mode_t modeFor(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & 0777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

TempFile::TempFile(const std::string& path) : path_(path)
{
    Place place = placeOf(path);
    removeAbandonedTemporaries(place);
    temporary_ = inFolder(place, temporaryPrefix(place.name) + std::to_string(getpid()) + "-XXXXXX");
    fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temporary_.clear();
        fail(errno);
    }
    fchmod(fd_, modeFor(path));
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
