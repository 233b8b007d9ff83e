#include "support/movie_fixture.h"

#include "encoder/bitplane_packer.h"
#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"
#include "format/tarvex_format.h"
#include "support/program_run.h"

#include <algorithm>

namespace testsupport {

std::uint16_t rgb555(int red, int green, int blue)
{
    return static_cast<std::uint16_t>((red & 31) << 10 | (green & 31) << 5 | (blue & 31));
}

void putRowBytes(const std::uint16_t* words, std::uint8_t* row)
{
    for (int x = 0; x < rowPixels; ++x) {
        row[2 * x] = static_cast<std::uint8_t>(words[x]);
        row[2 * x + 1] = static_cast<std::uint8_t>(words[x] >> 8);
    }
}

Picture flatPicture(int height, std::uint16_t word) { return Picture(static_cast<std::size_t>(320 * height), word); }

Picture patternPicture(int height, int seed)
{
    Picture picture(static_cast<std::size_t>(320 * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 320; ++x) {
            int red = (x + seed * 7) % 32, green = (y * 3 + seed) % 32, blue = (x * y + seed * 13) % 32;
            if ((x / 40 + y / 25 + seed) % 5 == 0) red = green = blue = 31;
            picture[static_cast<std::size_t>(320 * y + x)] = rgb555(red, green, blue);
        }
    }
    return picture;
}

Bytes simpleMovie(const MovieHeader& header, const std::vector<Picture>& frames)
{
    RiffBuilder riff;
    beginMovie(riff, header);
    for (const Picture& picture : frames) addChunk(riff, "00dc", frameData(picture, header.height, header.topDown));
    return finishRiff(riff);
}

Bytes tarvexFile(const TarvexHeader& header, const Bytes& records)
{
    FileHeader bytes = encodeTarvexHeader(header);
    // Sized once and filled: gcc 12's optimiser reads a growing insert after a
    // copy from the array as running past the array, and says so under -Werror.
    Bytes file(bytes.size() + records.size());
    std::copy(bytes.begin(), bytes.end(), file.begin());
    std::copy(records.begin(), records.end(), file.begin() + static_cast<std::ptrdiff_t>(bytes.size()));
    return file;
}

Bytes expectedFileHeader(int samplesPerFrame, int period, int channels, int height)
{
    auto field = [](int value) { return static_cast<std::int16_t>(value); };
    FileHeader header =
        encodeTarvexHeader({field(samplesPerFrame), field(period), field(channels), field(height), tarvexWidth});
    return Bytes(header.begin(), header.end());
}

// Hands each row's reduced colours to use(y, row), top row first.
template <class RowUse>
static void reduceRows(const Picture& picture, int height, bool dither, RowUse&& use)
{
    std::uint8_t row[rowInputBytes];
    ComponentRow reduced;
    for (int y = 0; y < height; ++y) {
        putRowBytes(picture.data() + static_cast<std::size_t>(rowPixels * y), row);
        reduceRow(row, static_cast<std::int16_t>(y), dither, reduced);
        use(y, reduced);
    }
}

Components reducedPicture(const Picture& picture, int height, bool dither)
{
    Components components;
    reduceRows(picture, height, dither, [&](int, const ComponentRow& row) {
        for (int x = 0; x < rowPixels; ++x) components.push_back(Rgb4{row.red[x], row.green[x], row.blue[x]});
    });
    return components;
}

Components shownColours(const Picture& picture, int height, bool dither)
{
    Components shown(static_cast<std::size_t>(rowPixels * height));
    CodeRow codes;
    reduceRows(picture, height, dither, [&](int y, const ComponentRow& row) {
        encodeHamRow(row, codes, [&](int x, Rgb4 colour) { shown[static_cast<std::size_t>(rowPixels * y + x)] = colour; });
    });
    return shown;
}

Bytes expectedPicture(const Picture& picture, int height, bool dither)
{
    return codedPicture(reducedPicture(picture, height, dither), height);
}

Bytes codedPicture(const Components& components, int height)
{
    Bytes bytes;
    for (int y = 0; y < height; ++y) {
        ComponentRow row;
        for (int x = 0; x < rowPixels; ++x) {
            Rgb4 c = components[static_cast<std::size_t>(rowPixels * y + x)];
            row.red[x] = c.red;
            row.green[x] = c.green;
            row.blue[x] = c.blue;
        }
        CodeRow codes;
        PlaneRow packed;
        encodeHamRow(row, codes);
        packPlaneRow(codes, packed);
        bytes.insert(bytes.end(), packed.bytes, packed.bytes + planeRowBytes);
    }
    return bytes;
}

Bytes expectedAudio(const Bytes& wav, int frame, int samplesPerFrame, bool stereo)
{
    int perSample = stereo ? 2 : 1;
    auto sample = [&](std::size_t at) { return static_cast<std::uint8_t>((at < wav.size() ? wav[at] : 0) ^ 0x80); };
    std::size_t first = 50 + static_cast<std::size_t>(frame) * samplesPerFrame * perSample;
    Bytes left, right;
    for (int i = 0; i < samplesPerFrame; ++i) {
        left.push_back(sample(first + static_cast<std::size_t>(i * perSample)));
        if (stereo) right.push_back(sample(first + static_cast<std::size_t>(i * perSample + 1)));
    }
    append(left, right);
    return left;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace testsupport
