#pragma once
// Builds RIFF files in memory: the AVIs and WAVs of the sample movie and of
// the tests, down to odd chunks and malformed headers.

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

void putLe16(Bytes& bytes, std::uint16_t value);
void putLe32(Bytes& bytes, std::uint32_t value);
void putId(Bytes& bytes, const char* id);

struct RiffBuilder {
    Bytes bytes;
    std::vector<std::size_t> openSizes;  // where each open list's size goes
};

// "RIFF" form, or "LIST" type; endList fills in the size.
void beginRiff(RiffBuilder& riff, const char* form);
void beginList(RiffBuilder& riff, const char* type);
void endList(RiffBuilder& riff);

// A chunk with its data and, for an odd size, its pad byte.
void addChunk(RiffBuilder& riff, const char* id, const Bytes& data);
// A chunk header whose size need not match what follows.
void addChunkHeader(RiffBuilder& riff, const char* id, std::int32_t size);
void addBytes(RiffBuilder& riff, const Bytes& data);

// Closes every open list and gives the file.
Bytes finishRiff(RiffBuilder& riff);

struct MovieHeader {
    std::int32_t microsecondsPerFrame = 40000;
    std::int32_t frames = 1;
    std::int32_t width = 320;
    std::int32_t height = 200;
    std::int16_t bitDepth = 16;
    bool topDown = false;  // written as a negative height in the format
};

Bytes mainHeaderData(const MovieHeader& movie);      // "avih", 56 bytes
Bytes streamHeaderData(const char* type);            // "strh", 56 bytes
Bytes videoFormatData(const MovieHeader& movie);     // "strf", 40 bytes

// RIFF AVI, LIST hdrl (avih, LIST strl (strh vids, strf)), then LIST movi
// left open for the caller's chunks.
void beginMovie(RiffBuilder& riff, const MovieHeader& movie);

// A frame chunk from 320 x height RGB555 words, stored in the movie's row order.
Bytes frameData(const std::vector<std::uint16_t>& pixels, int height, bool topDown);

// The plain 44-byte header of a PCM WAV whose data chunk holds dataBytes.
Bytes wavHeader(std::uint32_t sampleRate, std::uint16_t channels, std::uint32_t dataBytes,
                std::uint16_t bitsPerSample = 8);

// An ordinary 8-bit PCM WAV with the plain 44-byte header.
Bytes wavFile(std::uint32_t sampleRate, std::uint16_t channels, const Bytes& samples, std::uint16_t bitsPerSample = 8);

bool writeFileBytes(const std::string& path, const Bytes& bytes);
