// Writes the seed corpus of the harnesses: small movies of the shapes that
// writers produce, WAVs, and Tarvex files.

#include "format/tarvex_format.h"
#include "riff/riff_writer.h"

#include <cstdio>
#include <string>

namespace {

MovieHeader smallMovie(int height, int frames)
{
    MovieHeader header;
    header.height = height;
    header.frames = frames;
    return header;
}

Bytes pictureBytes(int height, int seed)
{
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(320 * height));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i * 97 + seed * 1031);
    return frameData(pixels, height, false);
}

Bytes plainMovie()
{
    RiffBuilder riff;
    beginMovie(riff, smallMovie(2, 2));
    addChunk(riff, "00dc", pictureBytes(2, 1));
    addChunk(riff, "00dc", pictureBytes(2, 2));
    addChunk(riff, "idx1", Bytes(32, 0));
    return finishRiff(riff);
}

Bytes interleavedMovie()
{
    RiffBuilder riff;
    MovieHeader header = smallMovie(1, 3);
    header.topDown = true;
    beginMovie(riff, header);
    beginList(riff, "rec ");
    addChunk(riff, "01wb", Bytes(7, 0x80));
    addChunk(riff, "00db", pictureBytes(1, 3));
    endList(riff);
    addChunk(riff, "00dc", {});
    addChunk(riff, "00dc", Bytes(5, 0x1F));
    return finishRiff(riff);
}

// A Tarvex file of two records of the given height and sound.
Bytes tarvexFile(int height, int samples, int channels)
{
    TarvexHeader header{std::int16_t(samples), 162, std::int16_t(channels), std::int16_t(height), tarvexWidth};
    FileHeader bytes = encodeTarvexHeader(header);
    Bytes file(bytes.begin(), bytes.end());
    auto record = static_cast<std::size_t>(recordBytes(header));
    for (std::size_t i = 0; i < 2 * record; ++i) file.push_back(static_cast<std::uint8_t>(i * 131 + 7));
    return file;
}

// The run settings that stand before a movie (tests/fuzz/fuzz_support.h):
// rate, channels, flags, output limit.
Bytes withSettings(std::uint16_t rate, std::uint8_t channels, std::uint8_t flags, std::uint16_t outputLimit,
                   const Bytes& movie)
{
    Bytes input{static_cast<std::uint8_t>(rate), static_cast<std::uint8_t>(rate >> 8), channels, flags,
                static_cast<std::uint8_t>(outputLimit), static_cast<std::uint8_t>(outputLimit >> 8)};
    input.insert(input.end(), movie.begin(), movie.end());
    return input;
}

bool writeMovieSeeds(const std::string& folder, const std::string& name, const Bytes& movie)
{
    return writeFileBytes(folder + "/" + name + "-mono.avi", withSettings(8000, 1, 0, 0, movie)) &&
           writeFileBytes(folder + "/" + name + "-stereo-asked-again.avi", withSettings(22050, 2, 3, 0, movie)) &&
           writeFileBytes(folder + "/" + name + "-write-fails.avi", withSettings(8000, 1, 0, 700, movie)) &&
           writeFileBytes(folder + "/" + name + "-negative-period.avi", withSettings(40000, 1, 1, 0, movie));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_seeds MOVIE_FOLDER WAV_FOLDER TARVEX_FOLDER\n");
        return 2;
    }
    std::string movies = argv[1], sounds = argv[2], tarvex = argv[3];
    bool written = writeMovieSeeds(movies, "plain", plainMovie()) &&
                   writeMovieSeeds(movies, "interleaved", interleavedMovie());
    Bytes frameRate25{24};  // the WAV harness's first byte is the frame rate less one
    Bytes mono = wavFile(8000, 1, Bytes(700, 0x90)), stereo = wavFile(44100, 2, Bytes(300, 0x10), 16);
    mono.insert(mono.begin(), frameRate25.begin(), frameRate25.end());
    stereo.insert(stereo.begin(), frameRate25.begin(), frameRate25.end());
    written = written && writeFileBytes(sounds + "/mono.wav", mono) && writeFileBytes(sounds + "/stereo.wav", stereo);
    written = written && writeFileBytes(tarvex + "/mono.trv", tarvexFile(2, 20, 1)) &&
              writeFileBytes(tarvex + "/stereo.trv", tarvexFile(1, 10, 2));
    return written ? 0 : 1;
}
