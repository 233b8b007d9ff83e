#include "fuzz_support.h"

#include "support/tarvex_check.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

static std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/tarv-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

FuzzFolder::FuzzFolder()
    : folder(temporaryFolder()), movie(folder + "/movie.avi"), sound(folder + "/sound.wav"), output(folder + "/out.trv")
{
}

FuzzFolder::~FuzzFolder() { remove(); }

void FuzzFolder::remove() const
{
    for (const std::string& file : {movie, sound, output}) unlink(file.c_str());
    rmdir(folder.c_str());
}

static const FuzzFolder& fuzzFolder()
{
    static const FuzzFolder folder;
    return folder;
}

// A run that broke its promise: libFuzzer keeps the input of the abort; the
// folder goes first, as at a normal end.
[[noreturn]] static void reportFinding()
{
    fuzzFolder().remove();
    std::abort();
}

void writeFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

Console fuzzConsole(std::string& answers)
{
    return Console{fmemopen(answers.data(), answers.size(), "r"), std::fopen("/dev/null", "w"), false, false};
}

void closeFuzzConsole(Console& console)
{
    std::fclose(console.in);
    std::fclose(console.out);
}

void checkRunEnd(int status, const std::string& output, bool periodStopAllowed)
{
    if (status != 0 && status != 1) reportFinding();
    struct stat info;
    if (stat(output.c_str(), &info) != 0) return;
    static std::uint8_t file[1 << 24];
    std::FILE* stream = std::fopen(output.c_str(), "rb");
    std::size_t size = stream ? std::fread(file, 1, sizeof file, stream) : 0;
    if (stream) std::fclose(stream);
    unlink(output.c_str());
    bool periodStop = periodStopAllowed && size == 6 && status == 1;
    if (size != static_cast<std::size_t>(info.st_size) || !(periodStop || holdsWholeRecords(file, size))) reportFinding();
}

namespace {

struct RunSettings {
    std::uint8_t rate[2];
    std::uint8_t channels;
    bool ditheringOff;
    bool soundAskedAgain;
    rlim_t outputLimit;  // RLIM_INFINITY for none
};

RunSettings runSettings(const std::uint8_t* data)
{
    auto limit = static_cast<rlim_t>(data[4] | data[5] << 8);
    return RunSettings{{data[0], data[1]}, data[2], (data[3] & 1) != 0, (data[3] & 2) != 0,
                       limit ? limit : RLIM_INFINITY};
}

// A WAV of the settings' rate and channels: the values at bytes 24 and 32,
// then samples.
void writeSound(const std::string& path, const RunSettings& settings)
{
    std::uint8_t wav[44 + 400] = {'R', 'I', 'F', 'F'};
    wav[24] = settings.rate[0], wav[25] = settings.rate[1];
    wav[32] = settings.channels;
    for (int i = 44; i < 444; ++i) wav[i] = static_cast<std::uint8_t>(i * 5);
    writeFuzzFile(path, wav, sizeof wav);
}

std::string answersFor(const FuzzFolder& folder, const RunSettings& settings, bool asksDithering)
{
    std::string answers = "y\n";
    if (settings.soundAskedAgain) answers += folder.folder + "/none.wav\n";
    answers += folder.sound + "\n" + folder.output + "\n";
    if (asksDithering) answers += settings.ditheringOff ? "n\n" : "y\n";
    return answers;
}

// Writes beyond the limit fail (the run ignores SIGXFSZ); the harness's own
// files are written before and after it.
int runWithOutputLimit(rlim_t bytes, const std::function<int()>& run)
{
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit{std::min(bytes, saved.rlim_max), saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    int status = run();
    setrlimit(RLIMIT_FSIZE, &saved);
    return status;
}

}  // namespace

void fuzzWholeRun(const std::uint8_t* data, std::size_t size, bool asksDithering, WholeRun run)
{
    if (size < runSettingsBytes) return;
    const FuzzFolder& folder = fuzzFolder();
    RunSettings settings = runSettings(data);
    writeFuzzFile(folder.movie, data + runSettingsBytes, size - runSettingsBytes);
    writeSound(folder.sound, settings);
    std::string answers = answersFor(folder, settings, asksDithering);
    Console console = fuzzConsole(answers);
    KeyPoll noKeys{nullptr, nullptr};
    int status = runWithOutputLimit(settings.outputLimit, [&] { return run(folder.movie, console, &noKeys); });
    closeFuzzConsole(console);
    checkRunEnd(status, folder.output, !asksDithering);
}

}  // namespace testsupport
