#include "fuzz_support.h"

#include "support/tarvex_check.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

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
    std::uint8_t wav[44 + 400] = {'R', 'I', 'F', 'F'};
    wav[24] = 0x40, wav[25] = 0x1F;  // 8000 Hz
    wav[32] = 1;                     // one channel
    for (int i = 44; i < 444; ++i) wav[i] = static_cast<std::uint8_t>(i * 5);
    writeFuzzFile(sound, wav, sizeof wav);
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
    return Console{fmemopen(answers.data(), answers.size(), "r"), std::fopen("/dev/null", "w"), false, false,
                   false, false};
}

void closeFuzzConsole(Console& console)
{
    std::fclose(console.in);
    std::fclose(console.out);
}

void checkRunEnd(int status, const std::string& output)
{
    if (status != 0 && status != 1) reportFinding();
    struct stat info;
    if (stat(output.c_str(), &info) != 0) return;
    static std::uint8_t file[1 << 24];
    std::FILE* stream = std::fopen(output.c_str(), "rb");
    std::size_t size = stream ? std::fread(file, 1, sizeof file, stream) : 0;
    if (stream) std::fclose(stream);
    unlink(output.c_str());
    if (size != static_cast<std::size_t>(info.st_size) || !holdsWholeRecords(file, size)) reportFinding();
}

void fuzzWholeRun(const std::uint8_t* data, std::size_t size, const char* lastAnswers, WholeRun run)
{
    const FuzzFolder& folder = fuzzFolder();
    writeFuzzFile(folder.movie, data, size);
    std::string answers = "y\n" + folder.sound + "\n" + folder.output + "\n" + lastAnswers;
    Console console = fuzzConsole(answers);
    KeyPoll noKeys{nullptr, nullptr};
    int status = run(folder.movie, console, &noKeys);
    closeFuzzConsole(console);
    checkRunEnd(status, folder.output);
}
