#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

FuzzFolder makeFuzzFolder()
{
    char pattern[] = "/tmp/tarv-fuzz-XXXXXX";
    std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
    FuzzFolder files{folder + "/movie.avi", folder + "/sound.wav", folder + "/out.trv"};
    std::uint8_t wav[44 + 400] = {'R', 'I', 'F', 'F'};
    wav[24] = 0x40, wav[25] = 0x1F;  // 8000 Hz
    wav[32] = 1;                     // one channel
    for (int i = 44; i < 444; ++i) wav[i] = static_cast<std::uint8_t>(i * 5);
    writeFuzzFile(files.sound, wav, sizeof wav);
    return files;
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

static int bigEndian16(const std::uint8_t* at) { return static_cast<std::int16_t>(at[0] << 8 | at[1]); }

void checkRunEnd(int status, const std::string& output)
{
    if (status != 0 && status != 1) std::abort();
    struct stat info;
    if (stat(output.c_str(), &info) != 0) return;
    std::uint8_t header[14] = {};
    std::FILE* file = std::fopen(output.c_str(), "rb");
    std::size_t got = file ? std::fread(header, 1, sizeof header, file) : 0;
    if (file) std::fclose(file);
    unlink(output.c_str());
    if (info.st_size == 0) return;  // ended between the output question and the header
    if (got != sizeof header) std::abort();
    int samples = bigEndian16(header + 4), channels = bigEndian16(header + 8), height = bigEndian16(header + 10);
    long record = 240L * (height > 0 ? height : 0) + static_cast<long>(samples) * (channels == 2 ? 2 : 1);
    long records = info.st_size - 14;
    if (record == 0 ? records != 0 : records % record != 0) std::abort();
}
