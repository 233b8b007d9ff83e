#include "platform/hidden_temporary.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t pidDigits = 10, randomLetters = 6;

struct Place {
    std::string folder;  // "" for the current folder
    std::string name;
};

Place placeOf(const std::string& path)
{
    std::filesystem::path p(path);
    return Place{p.parent_path().string(), p.filename().string()};
}

// The part before the process number; its cut does not depend on the
// number's length, so that every run finds the others'.
std::string hiddenPrefix(const std::string& name, const std::string& program)
{
    // Appended piece by piece: gcc 12's Release build takes a literal plus a
    // string for overlapping copies.
    std::string marker(1, '.');
    marker.append(program).append(1, '-');
    std::size_t fixed = 1 + marker.size() + pidDigits + 1 + randomLetters;
    std::string prefix(1, '.');
    prefix.append(name, 0, NAME_MAX > fixed ? NAME_MAX - fixed : 0).append(marker);
    return prefix;
}

// The process number in a hidden name of the program's, or 0:
// ".NAME.PROGRAM-PID-XXXXXX".
pid_t leftBy(const std::string& entry, const std::string& program)
{
    std::string marker = "." + program + "-";
    if (entry.size() < 1 + marker.size() + 2 + randomLetters || entry[0] != '.') return 0;
    std::size_t dash = entry.size() - randomLetters - 1;
    std::size_t digits = entry.find_last_not_of("0123456789", dash - 1) + 1;
    if (entry[dash] != '-' || digits == dash || dash - digits > 9 || digits < marker.size() ||
        entry.compare(digits - marker.size(), marker.size(), marker) != 0)
        return 0;
    return static_cast<pid_t>(std::atol(entry.substr(digits, dash - digits).c_str()));
}

// The mode of the file the hidden one replaces, or an ordinary new file's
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

void removeAbandonedTemporaries(const std::string& folder, const std::string& program)
{
    DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
    if (!entries) return;
    while (dirent* entry = readdir(entries)) {
        pid_t pid = leftBy(entry->d_name, program);
        if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat status {};
        if (fstatat(dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == geteuid())
            unlinkat(dirfd(entries), entry->d_name, 0);
    }
    closedir(entries);
}

std::string folderOf(const std::string& path) { return placeOf(path).folder; }

int createHiddenTemporary(const std::string& path, const std::string& program, std::string& temporary)
{
    Place place = placeOf(path);
    std::string name = hiddenPrefix(place.name, program) + std::to_string(getpid()) + "-XXXXXX";
    temporary = place.folder.empty() ? name : place.folder + "/" + name;
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        temporary.clear();
        return -1;
    }
    fchmod(fd, modeFor(path));
    return fd;
}
