#include "expected_output.h"

#include "encoder/bitplane_packer.h"
#include "encoder/colour_reduction.h"
#include "encoder/ham_encoder.h"

#include <random>
#include <utility>

std::uint16_t word555(int red, int green, int blue)
{
    return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

Picture evenPicture(int height, unsigned seed)
{
    std::mt19937 random(seed);
    Picture picture(static_cast<std::size_t>(rowPixels * height));
    for (std::uint16_t& word : picture) word = static_cast<std::uint16_t>(random() & 0x7FFF & ~0x0421u);
    return picture;
}

Components truncatedPicture(const Picture& picture)
{
    Components components;
    for (std::uint16_t word : picture) components.push_back(truncatedComponents(word));
    return components;
}

Bytes movieOf(const MovieHeader& header, const std::vector<Picture>& frames)
{
    RiffBuilder riff;
    beginMovie(riff, header);
    for (const Picture& picture : frames) addChunk(riff, "00dc", frameData(picture, header.height, header.topDown));
    return finishRiff(riff);
}

static void putBe16(Bytes& bytes, int value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

Bytes fileHeader(int samplesPerFrame, int period, int channels, int height)
{
    Bytes header{'T', 'R', 'V', 'X'};
    for (int value : {samplesPerFrame, period, channels, height, 320}) putBe16(header, value);
    return header;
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
        encodeHamRow(row, codes);
        PlaneRow packed;
        packPlaneRow(codes, packed);
        bytes.insert(bytes.end(), packed.bytes, packed.bytes + planeRowBytes);
    }
    return bytes;
}

Bytes frameAudio(const Bytes& wav, int frame, int samples, bool stereo)
{
    std::size_t k = stereo ? 2 : 1;
    Bytes blocks;
    for (std::size_t block = 0; block < k; ++block) {
        for (int i = 0; i < samples; ++i) {
            std::size_t at = 50 + (static_cast<std::size_t>(frame * samples + i)) * k + block;
            blocks.push_back(static_cast<std::uint8_t>((at < wav.size() ? wav[at] : 0) ^ 0x80));
        }
    }
    return blocks;
}

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

static std::string shiftCase(std::string text, char from, char to)
{
    for (char& c : text)
        if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
    return text;
}

std::string lowerCase(std::string text) { return shiftCase(std::move(text), 'A', 'a'); }
std::string upperCase(std::string text) { return shiftCase(std::move(text), 'a', 'A'); }
