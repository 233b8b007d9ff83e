// A conversion allocates what it needs once: a movie of 200 frames costs
// as many heap allocations as one of 10, for the converter and for
// tarvmake's frames, coded on several threads and written with the kept inputs.

#include "tarvmake/frame_ring.h"
#include "rev103/tarvconv_run.h"
#include "tarvmake/tarvex_sink.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace testsupport;
using namespace tarvmake;

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {
long allocations = 0;
}

// Every allocation of the process, the C++ ones included, passes here.
extern "C" void* malloc(std::size_t n)
{
    ++allocations;
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t count, std::size_t n)
{
    ++allocations;
    return __libc_calloc(count, n);
}
extern "C" void* realloc(void* old, std::size_t n)
{
    ++allocations;
    return __libc_realloc(old, n);
}

namespace {

long allocationsOfConversion(int frames)
{
    ScratchFolder space;
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), out = space.path("out.trv");
    MovieHeader header;
    header.height = 216;
    header.frames = frames;
    writeFileBytes(movie, simpleMovie(header, std::vector<Picture>(static_cast<std::size_t>(frames), patternPicture(216, 1))));
    writeFileBytes(sound, wavFile(22050, 2, Bytes(1000, 0x70)));
    std::string answers = "y\n" + sound + "\n" + out + "\ny\n";
    Console console{fmemopen(answers.data(), answers.size(), "r"), std::fopen("/dev/null", "w"), false, false};
    KeyPoll noKeys{nullptr, nullptr};
    long before = allocations;
    int status = runTarvconv(movie, console, &noKeys);
    long used = allocations - before;
    std::fclose(console.in);
    std::fclose(console.out);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFileBytes(out).size(), 14u + static_cast<std::size_t>(frames) * (216 * 240 + 2 * 882));
    return used;
}

TEST(Allocations, IndependentOfTheMovieLength)
{
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(display);
    allocationsOfConversion(1);  // what a process allocates once, whatever it runs
    long ten = allocationsOfConversion(10), twoHundred = allocationsOfConversion(200);
    EXPECT_GT(ten, 0);
    EXPECT_EQ(ten, twoHundred);
}

// Revision 1.01's coder, whose toggles are handed on from thread to thread,
// or the optimal coder with each frame's error measured.
long allocationsOfTarvmakeFrames(int frames, bool optimal)
{
    ScratchFolder space;
    Options options;
    if (optimal) options.coder = CoderKind::optimal;
    else options.revision = Revision::rev101;
    MovieFormat format{25, 216, 22050, 2};
    FrameShape shape{Placement{320, 150, 0, 33}, 216, 2 * 882, optimal, true, optimal};
    long before = allocations;
    {
        TarvexSink sink(space.path("out.trv"), format);
        ConverterInputs kept(space.folder, format);
        ToggleChain chain;
        FrameRing ring(shape, 4, [&] { return makeFrameCoder(options, pictureArea(shape.placement, shape.height), chain); });
        auto write = [&](const FrameSlot& slot) {
            sink.writeRecord(slot.image, slot.sound.data());
            kept.writeFrame(slot.words.data(), slot.sound.data());
        };
        for (int f = 0; f < frames; ++f) {
            FrameSlot* slot;
            while (!(slot = ring.freeSlot())) write(*ring.takeCoded(true));
            std::fill(slot->scaled.begin(), slot->scaled.end(), static_cast<std::uint8_t>(f));
            std::fill(slot->sound.begin(), slot->sound.end(), static_cast<std::uint8_t>(f));
            ring.submit();
            while (const FrameSlot* coded = ring.takeCoded(false)) write(*coded);
        }
        while (const FrameSlot* coded = ring.takeCoded(true)) write(*coded);
        kept.commit();
        sink.commit();
    }
    long used = allocations - before;
    EXPECT_EQ(readFileBytes(space.path("out.trv")).size(), 14u + static_cast<std::size_t>(frames) * (216 * 240 + 2 * 882));
    return used;
}

TEST(Allocations, OfTarvmakesFramesIndependentOfTheMovieLength)
{
    for (bool optimal : {false, true}) {
        allocationsOfTarvmakeFrames(1, optimal);
        long ten = allocationsOfTarvmakeFrames(10, optimal), twoHundred = allocationsOfTarvmakeFrames(200, optimal);
        EXPECT_GT(ten, 0);
        EXPECT_EQ(ten, twoHundred) << (optimal ? "optimal" : "revision 1.01");
    }
}

}  // namespace
