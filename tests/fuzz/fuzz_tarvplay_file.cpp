// Any bytes as a Tarvex file for tarvplay's file and export layer: opened
// and checked, its header told, its sound exported as a WAV and its first
// frames as PNGs. Every end is status 0 or 1; a WAV written is
// whole, its header saying its size; no hidden file stays behind.
//
// The frames' screen shape (ntsc, pal, square) goes with the size, so that
// the bytes are the file itself.

#include "fuzz_support.h"
#include "output/output_file.h"
#include "platform/program_end.h"
#include "tarvplay/tarvex_exports.h"
#include "tarvplay/tarvex_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvplay;
using namespace testsupport;

namespace {

const FuzzFolder& folder()
{
    static const FuzzFolder made;
    return made;
}

std::string framesFolder() { return folder().folder + "/frames"; }

// Whether a hidden name stands in the folder; with removing, everything in
// it goes, and the folder too.
bool holdsHidden(const std::string& path, bool removing)
{
    bool hidden = false;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            hidden = hidden || name[0] == '.';
            if (removing) unlink((path + "/" + name).c_str());
        }
        closedir(dir);
    }
    if (removing) rmdir(path.c_str());
    return hidden;
}

void removeFrames() { holdsHidden(framesFolder(), true); }

[[noreturn]] void finding()
{
    removeFrames();
    folder().remove();
    std::abort();
}

std::uint32_t le32(const std::uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t{at[3]} << 24; }

// The WAV is the header and as many bytes as it says.
void checkWav(const std::string& path)
{
    std::uint8_t header[44];
    std::FILE* wav = std::fopen(path.c_str(), "rb");
    if (!wav) finding();
    struct stat info {};
    bool whole = std::fread(header, 1, sizeof header, wav) == sizeof header && fstat(fileno(wav), &info) == 0 &&
                 std::memcmp(header, "RIFF", 4) == 0 && le32(header + 40) == static_cast<std::uint64_t>(info.st_size) - 44 &&
                 le32(header + 4) == static_cast<std::uint64_t>(info.st_size) - 8;
    std::fclose(wav);
    if (!whole) finding();
}

int runStep(TarvexFile& tarvex, Console& console, void (*step)(TarvexFile&, Console&))
{
    try {
        step(tarvex, console);
        return 0;
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const WriteFailure&) {  // as tarvplay ends on one
        return 1;
    }
}

Aspect shape = Aspect::ntsc;
FrameRange range;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Aspect shapes[] = {Aspect::ntsc, Aspect::pal, Aspect::square};
    shape = shapes[size % 3];
    range = FrameRange{1 + static_cast<std::int64_t>(size / 3 % 2), 3};  // the second start is past a film of one frame
    const std::string film = folder().output, wavPath = folder().sound;
    writeFuzzFile(film, data, size);
    std::string answers;
    Console console = fuzzConsole(answers);
    TarvexFile tarvex{};
    int status = runStep(tarvex, console, [](TarvexFile& t, Console& c) {
        openTarvexFile(t, folder().output, c);
        warnOfCutRecord(t, c);
        printInfo(t, c);
    });
    if (status == 0) {
        int wav = runStep(tarvex, console, [](TarvexFile& t, Console& c) { exportWav(t, folder().sound, c); });
        if (wav == 0) checkWav(wavPath);
        status = std::max(status, wav);
        status = std::max(status, runStep(tarvex, console, [](TarvexFile& t, Console& c) {
                             exportFrames(t, framesFolder(), range, shape, 1, c);
                         }));
    }
    closeTarvexFile(tarvex);
    closeFuzzConsole(console);
    if (status != 0 && status != 1) finding();
    if (holdsHidden(framesFolder(), false) || holdsHidden(folder().folder, false)) finding();
    removeFrames();
    unlink(wavPath.c_str());
    unlink(film.c_str());
    return 0;
}
