// Writes a short synthetic movie and its sound, made to show what the
// coders do with flat areas, gradients, sharp edges and motion:
// sample.avi (320 x 200 RGB555, 25 frames per second, 4 seconds) and
// sample.wav (8-bit mono, 11025 Hz, a major chord), the converters' two
// inputs, and sample-film.avi, the same pictures and sound in one file
// as any movie brings them to tarvmake.

#include "riff/riff_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int width = 320;
constexpr int height = 200;
constexpr int framesPerSecond = 25;
constexpr int frameCount = 100;
constexpr int sampleRate = 11025;

std::uint16_t rgb555(int red, int green, int blue)
{
    return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

bool inCircle(int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

std::uint16_t samplePixel(int x, int y, int frame)
{
    // A bouncing disc and a square drift over the background.
    int discX = 40 + (frame * 5) % 240;
    int discY = 100 + static_cast<int>(60 * std::sin(frame * 0.15));
    int squareX = 260 - (frame * 3) % 220;
    if (inCircle(x, y, discX, discY, 24)) return rgb555(31, 8 + frame % 16, 4);
    if (x >= squareX && x < squareX + 36 && y >= 20 && y < 56) return rgb555(3, 25, 29);
    if (y < 40) return rgb555(x * 31 / (width - 1), 0, 31 - x * 31 / (width - 1));  // horizontal gradient
    if (y >= 160 && x < 160) return rgb555(21, 21, 21);                            // flat odd grey
    if (y >= 160) return x % 32 < 16 ? rgb555(31, 31, 31) : rgb555(0, 0, 0);      // white and black bars
    return rgb555(0, (y - 40) * 31 / 119, (y - 40) * 20 / 119);                    // vertical gradient
}

Bytes sampleFrame(int frame)
{
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(width * y + x)] = samplePixel(x, y, frame);
    return frameData(pixels, height, false);
}

Bytes chord()
{
    const double notes[] = {261.63, 329.63, 392.00};
    Bytes samples;
    for (int i = 0; i < sampleRate * frameCount / framesPerSecond; ++i) {
        double t = static_cast<double>(i) / sampleRate, value = 0;
        for (double note : notes) value += std::sin(2 * M_PI * note * t);
        samples.push_back(static_cast<std::uint8_t>(128 + std::lround(value * 40)));
    }
    return samples;
}

// The sound as a second stream of an AVI: its stream header and format
// (8-bit PCM, one byte a sample).
void addSoundStream(RiffBuilder& riff)
{
    beginList(riff, "strl");
    Bytes header = streamHeaderData("auds");
    Bytes fields;
    putLe32(fields, 1);           // scale
    putLe32(fields, sampleRate);  // rate: samples a second
    putLe32(fields, 0);           // start
    putLe32(fields, sampleRate * frameCount / framesPerSecond);  // length
    std::copy(fields.begin(), fields.end(), header.begin() + 20);
    header[44] = 1;  // sample size
    addChunk(riff, "strh", header);
    Bytes format;
    putLe16(format, 1);  // PCM
    putLe16(format, 1);  // mono
    putLe32(format, sampleRate);
    putLe32(format, sampleRate);  // bytes a second
    putLe16(format, 1);           // block align
    putLe16(format, 8);           // bits a sample
    addChunk(riff, "strf", format);
    endList(riff);
}

MovieHeader sampleHeader()
{
    MovieHeader movie;
    movie.microsecondsPerFrame = 1000000 / framesPerSecond;
    movie.frames = frameCount;
    movie.height = height;
    return movie;
}

Bytes pictureMovie()
{
    RiffBuilder riff;
    beginMovie(riff, sampleHeader());
    for (int frame = 0; frame < frameCount; ++frame) addChunk(riff, "00dc", sampleFrame(frame));
    return finishRiff(riff);
}

// Pictures and sound interleaved, a frame's sound beside its picture.
Bytes film(const Bytes& sound)
{
    RiffBuilder riff;
    beginRiff(riff, "AVI ");
    beginList(riff, "hdrl");
    Bytes mainHeader = mainHeaderData(sampleHeader());
    mainHeader[24] = 2;  // streams
    addChunk(riff, "avih", mainHeader);
    beginList(riff, "strl");
    addChunk(riff, "strh", streamHeaderData("vids"));
    addChunk(riff, "strf", videoFormatData(sampleHeader()));
    endList(riff);
    addSoundStream(riff);
    endList(riff);
    beginList(riff, "movi");
    std::size_t perFrame = sound.size() / frameCount;
    for (int frame = 0; frame < frameCount; ++frame) {
        addChunk(riff, "00dc", sampleFrame(frame));
        auto from = sound.begin() + static_cast<std::ptrdiff_t>(perFrame * static_cast<std::size_t>(frame));
        addChunk(riff, "01wb", Bytes(from, frame + 1 == frameCount ? sound.end() : from + static_cast<std::ptrdiff_t>(perFrame)));
    }
    return finishRiff(riff);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplemovie DIRECTORY\n");
        return 2;
    }
    std::string directory = argv[1];
    Bytes sound = chord();
    for (const auto& [name, bytes] : {std::pair{"/sample.avi", pictureMovie()}, std::pair{"/sample.wav", wavFile(sampleRate, 1, sound)},
                                      std::pair{"/sample-film.avi", film(sound)}}) {
        if (!writeFileBytes(directory + name, bytes)) {
            std::fprintf(stderr, "samplemovie: cannot write %s%s\n", directory.c_str(), name);
            return 1;
        }
    }
    return 0;
}
