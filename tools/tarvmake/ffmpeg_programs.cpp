#include "tarvmake/ffmpeg_programs.h"

#include "tarvmake/run_end.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvmake {

namespace {

bool isProgram(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first NAME in PATH's absolute folders, or "".
std::string onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (folder.empty() || folder[0] != '/') continue;
        std::string candidate = folder + "/" + name;
        if (isProgram(candidate)) return candidate;
    }
    return "";
}

struct Naming {
    std::string value;  // as given, or ""
    std::string where;  // "--ffmpeg", "TARVMAKE_FFMPEG"
};

Naming namedBy(const std::string& option, const char* optionName, const char* variable)
{
    if (!option.empty()) return Naming{option, optionName};
    const char* set = std::getenv(variable);
    if (set && *set) return Naming{set, variable};
    return Naming{};
}

// A named program: a path (made absolute), or a name looked for on PATH.
std::string namedProgram(const Naming& naming)
{
    std::string found = naming.value;
    if (found.find('/') == std::string::npos) found = onPath(found);
    else if (found[0] != '/') found = (std::filesystem::current_path() / found).lexically_normal().string();
    if (found.empty() || !isProgram(found))
        throw Failure{naming.where + " names " + naming.value + ", which is not a program that can be started"};
    return found;
}

std::string program(const Naming& naming, const std::string& name, const std::string& besideFolder)
{
    if (!naming.value.empty()) return namedProgram(naming);
    if (!besideFolder.empty() && isProgram(besideFolder + "/" + name)) return besideFolder + "/" + name;
    std::string found = onPath(name);
    if (found.empty()) throw Failure{name + " not found on PATH; install ffmpeg (Debian: apt-get install ffmpeg)"};
    return found;
}

}  // namespace

FfmpegPrograms findFfmpegPrograms(const Options& options)
{
    Naming ffmpeg = namedBy(options.ffmpeg, "--ffmpeg", "TARVMAKE_FFMPEG");
    Naming ffprobe = namedBy(options.ffprobe, "--ffprobe", "TARVMAKE_FFPROBE");
    // A named ffmpeg's folder, where its own ffprobe may stand.
    std::string beside = ffmpeg.value.empty() ? "" : std::filesystem::path(namedProgram(ffmpeg)).parent_path().string();
    FfmpegPrograms programs;
    programs.ffprobe = program(ffprobe, "ffprobe", beside);  // the first one run
    programs.ffmpeg = program(ffmpeg, "ffmpeg", "");
    return programs;
}

}  // namespace tarvmake
