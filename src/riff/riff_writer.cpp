#include "riff/riff_writer.h"

#include <cstdio>

void putLe16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLe32(Bytes& bytes, std::uint32_t value)
{
    putLe16(bytes, static_cast<std::uint16_t>(value));
    putLe16(bytes, static_cast<std::uint16_t>(value >> 16));
}

void putId(Bytes& bytes, const char* id)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(id[i]));
}

static void beginSized(RiffBuilder& riff, const char* id, const char* type)
{
    putId(riff.bytes, id);
    riff.openSizes.push_back(riff.bytes.size());
    putLe32(riff.bytes, 0);
    putId(riff.bytes, type);
}

void beginRiff(RiffBuilder& riff, const char* form) { beginSized(riff, "RIFF", form); }
void beginList(RiffBuilder& riff, const char* type) { beginSized(riff, "LIST", type); }

void endList(RiffBuilder& riff)
{
    std::size_t at = riff.openSizes.back();
    riff.openSizes.pop_back();
    auto size = static_cast<std::uint32_t>(riff.bytes.size() - at - 4);
    for (int i = 0; i < 4; ++i) riff.bytes[at + i] = static_cast<std::uint8_t>(size >> 8 * i);
}

void addChunkHeader(RiffBuilder& riff, const char* id, std::int32_t size)
{
    putId(riff.bytes, id);
    putLe32(riff.bytes, static_cast<std::uint32_t>(size));
}

void addBytes(RiffBuilder& riff, const Bytes& data) { riff.bytes.insert(riff.bytes.end(), data.begin(), data.end()); }

void addChunk(RiffBuilder& riff, const char* id, const Bytes& data)
{
    addChunkHeader(riff, id, static_cast<std::int32_t>(data.size()));
    addBytes(riff, data);
    if (data.size() & 1) riff.bytes.push_back(0);
}

Bytes finishRiff(RiffBuilder& riff)
{
    while (!riff.openSizes.empty()) endList(riff);
    return riff.bytes;
}

Bytes mainHeaderData(const MovieHeader& movie)
{
    Bytes data;
    putLe32(data, static_cast<std::uint32_t>(movie.microsecondsPerFrame));
    putLe32(data, 0);        // maximum bytes per second
    putLe32(data, 0);        // padding granularity
    putLe32(data, 0x10);     // flags: has index
    putLe32(data, static_cast<std::uint32_t>(movie.frames));
    putLe32(data, 0);        // initial frames
    putLe32(data, 1);        // streams
    putLe32(data, 0);        // suggested buffer size
    putLe32(data, static_cast<std::uint32_t>(movie.width));
    putLe32(data, static_cast<std::uint32_t>(movie.height));
    data.resize(56, 0);      // reserved
    return data;
}

Bytes streamHeaderData(const char* type)
{
    // Made at its full size first: growing an empty vector here gives gcc 12
    // at -O3 a false -Wstringop-overread inside libstdc++.
    Bytes data(56, 0);
    for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(type[i]);
    return data;
}

Bytes videoFormatData(const MovieHeader& movie)
{
    Bytes data;
    putLe32(data, 40);
    putLe32(data, static_cast<std::uint32_t>(movie.width));
    putLe32(data, static_cast<std::uint32_t>(movie.topDown ? -movie.height : movie.height));
    putLe16(data, 1);
    putLe16(data, static_cast<std::uint16_t>(movie.bitDepth));
    data.resize(40, 0);      // compression 0 and the rest
    return data;
}

void beginMovie(RiffBuilder& riff, const MovieHeader& movie)
{
    beginRiff(riff, "AVI ");
    beginList(riff, "hdrl");
    addChunk(riff, "avih", mainHeaderData(movie));
    beginList(riff, "strl");
    addChunk(riff, "strh", streamHeaderData("vids"));
    addChunk(riff, "strf", videoFormatData(movie));
    endList(riff);
    endList(riff);
    beginList(riff, "movi");
}

Bytes frameData(const std::vector<std::uint16_t>& pixels, int height, bool topDown)
{
    Bytes data;
    data.reserve(static_cast<std::size_t>(640 * height));
    for (int i = 0; i < height; ++i) {
        int y = topDown ? i : height - 1 - i;
        for (int x = 0; x < 320; ++x) putLe16(data, pixels[static_cast<std::size_t>(320 * y + x)]);
    }
    return data;
}

Bytes wavHeader(std::uint32_t sampleRate, std::uint16_t channels, std::uint32_t dataBytes, std::uint16_t bitsPerSample)
{
    Bytes wav;
    std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    putId(wav, "RIFF");
    putLe32(wav, 36 + dataBytes);
    putId(wav, "WAVE");
    putId(wav, "fmt ");
    putLe32(wav, 16);
    putLe16(wav, 1);
    putLe16(wav, channels);
    putLe32(wav, sampleRate);
    putLe32(wav, sampleRate * blockAlign);
    putLe16(wav, blockAlign);
    putLe16(wav, bitsPerSample);
    putId(wav, "data");
    putLe32(wav, dataBytes);
    return wav;
}

Bytes wavFile(std::uint32_t sampleRate, std::uint16_t channels, const Bytes& samples, std::uint16_t bitsPerSample)
{
    Bytes wav = wavHeader(sampleRate, channels, static_cast<std::uint32_t>(samples.size()), bitsPerSample);
    wav.insert(wav.end(), samples.begin(), samples.end());
    return wav;
}

bool writeFileBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
