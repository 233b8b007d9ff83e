#include "tarvmake/file_checks.h"

#include "platform/byte_file.h"

#include "tarvmake/run_end.h"
#include "tarvmake/tarvex_sink.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvmake {

namespace {

void checkFolder(const std::string& path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw Failure{"cannot write " + path + ": no folder " + folder};
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw Failure{"cannot write " + path + ": the folder " + folder + " is not writable"};
}

// Where only a file's owner (or the folder's) may replace it, as in /tmp:
// a rename over another user's file there fails.
void checkReplaceable(const std::string& path, const std::string& shown)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    struct stat folder {}, file {};
    if (geteuid() == 0 || stat(parent.empty() ? "." : parent.c_str(), &folder) != 0 || stat(path.c_str(), &file) != 0)
        return;
    if ((folder.st_mode & S_ISVTX) && file.st_uid != geteuid() && folder.st_uid != geteuid())
        throw Failure{"cannot replace " + shown + ": it is another user's, in a folder where only its owner may replace it"};
}

// A name given as a URL: a scheme ("http", "rtmp+tls"...) and "://".
bool looksLikeUrl(const std::string& name)
{
    std::size_t at = name.find("://");
    if (at == std::string::npos || at == 0 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (std::size_t i = 0; i < at; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])) && name[i] != '+' && name[i] != '-' && name[i] != '.')
            return false;
    return true;
}

}  // namespace

// A movie file, an image sequence pattern or a URL; never a FIFO or a
// device, which ffprobe and the two ffmpeg runs could not each read whole.
// A file of that name is a file, whatever its name holds.
MovieInput checkInput(const std::string& name)
{
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        int error = errno;
        if (looksLikeUrl(name)) return MovieInput{name, false};
        if (error == ENOENT && name.find('%') != std::string::npos) return MovieInput{"file:" + name, true};
        throw Failure{"cannot read " + name + ": " + (error == ENOENT ? "no such file" : std::strerror(error))};
    }
    if (S_ISDIR(status.st_mode)) throw Failure{"cannot read " + name + ": it is a folder"};
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        throw Failure{"cannot read " + name + ": it is a FIFO; tarvmake reads a movie more than once, so only from a file"};
    if (!S_ISREG(status.st_mode)) throw Failure{"cannot read " + name + ": it is a device, not a movie file"};
    if (access(name.c_str(), R_OK) != 0) throw Failure{"cannot read " + name + ": " + std::strerror(errno)};
    return MovieInput{"file:" + name, false};
}

// The path the output is written to: OUTPUT, or the file a link OUTPUT names.
std::string checkOutput(const Options& options)
{
    if (options.output.empty()) throw Failure{"cannot write an OUTPUT of no name"};
    std::string path = options.output;
    std::error_code error;
    if (std::filesystem::is_symlink(path, error) && std::filesystem::exists(path, error))
        path = std::filesystem::canonical(path, error).string();
    checkFolder(path);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return path;
    if (S_ISDIR(status.st_mode)) throw Failure{"cannot write " + options.output + ": it is a folder"};
    if (!S_ISREG(status.st_mode)) throw Failure{"cannot write " + options.output + ": it is not a regular file"};
    if (sameFile(path, options.input)) throw Failure{options.output + " is the input movie"};
    if (!options.force) {
        ExistingOutput existing = existingOutput(path);
        if (existing.readError)
            throw Failure{"cannot read " + options.output + " to tell whether it is a Tarvex file (" +
                          std::strerror(existing.readError) + "); --force replaces it"};
        if (!existing.tarvexOrNothing) throw Failure{options.output + " exists and is not a Tarvex file; --force replaces it"};
    }
    checkReplaceable(path, options.output);
    return path;
}

namespace {

void checkKeptInputs(const Options& options)
{
    for (const char* name : {"/movie.avi", "/sound.wav"}) {
        std::string path = options.keepInputs + name;
        checkFolder(path);
        if (sameFile(path, options.input)) throw Failure{path + " is the input movie"};
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) throw Failure{"cannot write " + path + ": it is a folder"};
        if (!options.force) throw Failure{path + " exists; --force replaces it"};
        checkReplaceable(path, path);
    }
}

}  // namespace

KeptInputsFolder::KeptInputsFolder(const Options& options)
{
    if (options.keepInputs.empty()) return;
    if (mkdir(options.keepInputs.c_str(), 0777) == 0) made_ = options.keepInputs;
    try {
        checkKeptInputs(options);
    } catch (const Failure&) {
        if (!made_.empty()) rmdir(made_.c_str());
        throw;
    }
}

KeptInputsFolder::~KeptInputsFolder()
{
    if (!made_.empty()) rmdir(made_.c_str());  // only when nothing is in it
}

}  // namespace tarvmake
