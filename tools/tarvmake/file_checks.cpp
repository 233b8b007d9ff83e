#include "tarvmake/file_checks.h"

#include "platform/byte_file.h"

#include "tarvmake/run_end.h"
#include "tarvmake/tarvex_sink.h"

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

}  // namespace

// A movie file, an image sequence pattern or a URL; never a FIFO or a
// device, which ffprobe and the two ffmpeg runs could not each read whole.
MovieInput checkInput(const std::string& name)
{
    if (name.find("://") != std::string::npos) return MovieInput{name, false};
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        if (errno == ENOENT && name.find('%') != std::string::npos) return MovieInput{"file:" + name, true};
        throw Failure{"cannot read " + name + ": " + (errno == ENOENT ? "no such file" : std::strerror(errno))};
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
    if (!options.force && !holdsTarvexOrNothing(path))
        throw Failure{options.output + " exists and is not a Tarvex file; --force replaces it"};
    return path;
}

void checkKeptInputs(const Options& options)
{
    if (options.keepInputs.empty()) return;
    std::error_code error;
    std::filesystem::create_directory(options.keepInputs, error);
    for (const char* name : {"/movie.avi", "/sound.wav"}) {
        std::string path = options.keepInputs + name;
        checkFolder(path);
        if (sameFile(path, options.input)) throw Failure{path + " is the input movie"};
    }
}

}  // namespace tarvmake
