#include "tarvmake/tarvex_sink.h"

#include "audio/wav_reader.h"
#include "format/tarvex_format.h"
#include "riff/riff_writer.h"
#include "tarvmake/run_end.h"

#include <cmath>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarvmake {

TarvexHeader tarvexHeaderOf(const MovieFormat& format)
{
    return tarvexHeaderFor(static_cast<std::int16_t>(format.rate), static_cast<std::int16_t>(format.channels),
                           static_cast<std::int16_t>(format.fps), static_cast<std::int16_t>(format.height));
}

ExistingOutput existingOutput(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return ExistingOutput{false, errno};
    char magic[sizeof tarvexMagic] = {};
    ssize_t got;
    do got = read(fd, magic, sizeof magic);
    while (got < 0 && errno == EINTR);
    int error = got < 0 ? errno : 0;
    close(fd);
    if (error) return ExistingOutput{false, error};
    return ExistingOutput{got == 0 || (got == sizeof magic && std::memcmp(magic, tarvexMagic, sizeof magic) == 0), 0};
}

std::int64_t recordBytes(const MovieFormat& format) { return recordBytes(tarvexHeaderOf(format)); }

TarvexSink::TarvexSink(const std::string& path, const MovieFormat& format)
    : file_(path), format_(format), blocks_(std::make_unique<AudioBlock[]>(2))
{
    FileHeader header = encodeTarvexHeader(tarvexHeaderOf(format));
    file_.write(header.data(), header.size());
}

// The record as the format lays it out: the picture, then each audio block.
void TarvexSink::writeRecord(const FrameImage& image, const std::uint8_t* sound)
{
    TarvexHeader header = tarvexHeaderOf(format_);
    auto samples = static_cast<std::size_t>(header.samplesPerFrame);
    signSamples(sound, header.samplesPerFrame, audioBlockCount(header) == 2, blocks_[0].samples, blocks_[1].samples);
    iovec parts[3] = {{const_cast<PlaneRow*>(image.rows), static_cast<std::size_t>(pictureBytes(header))},
                      {blocks_[0].samples, samples},
                      {blocks_[1].samples, samples}};
    file_.write(parts, 1 + audioBlockCount(header));
}

namespace {

// The first RIFF of an AVI ends at 1 GiB; the header lists stand in front of the frames.
constexpr std::int64_t riffLimit = std::int64_t{1} << 30;
constexpr std::int64_t headerMargin = 65536;
constexpr int chunkHeaderBytes = 8;
// The converter takes the samples from byte 50 of the WAV, this many behind the plain header.
constexpr int passedOverSamples = firstSampleOffset - 44;
// Where the main header holds the frame count: behind "RIFF", size, "AVI ",
// "LIST", size, "hdrl", "avih", size and four fields.
constexpr std::int64_t frameCountOffset = 48;

MovieHeader movieHeaderFor(const MovieFormat& format)
{
    MovieHeader header;
    header.microsecondsPerFrame = static_cast<std::int32_t>(std::lround(1e6 / format.fps));
    header.frames = 0;
    header.height = format.height;
    header.topDown = true;
    return header;
}

Bytes le32(std::int64_t value)
{
    Bytes bytes;
    putLe32(bytes, static_cast<std::uint32_t>(value));
    return bytes;
}

std::size_t frameSoundBytes(const MovieFormat& format)
{
    TarvexHeader header = tarvexHeaderOf(format);
    return static_cast<std::size_t>(header.samplesPerFrame) * audioBlockCount(header);
}

}  // namespace

std::int64_t ConverterInputs::framesThatFit(int height)
{
    return (riffLimit - headerMargin) / (std::int64_t{rowInputBytes} * height + chunkHeaderBytes);
}

ConverterInputs::ConverterInputs(const std::string& folder, const MovieFormat& format)
    : format_(format), movie_(folder + "/movie.avi"), sound_(folder + "/sound.wav")
{
    RiffBuilder riff;
    beginMovie(riff, movieHeaderFor(format));
    moviSizeOffset_ = static_cast<std::int64_t>(riff.openSizes.back());
    movie_.write(riff.bytes.data(), riff.bytes.size());
    Bytes header = wavHeader(static_cast<std::uint32_t>(format.rate),
                             static_cast<std::uint16_t>(format.channels), 0);
    header.resize(header.size() + passedOverSamples, 0x80);  // silence
    sound_.write(header.data(), header.size());
}

void ConverterInputs::writeFrame(const std::uint8_t* words, const std::uint8_t* sound)
{
    if (frames_ == framesThatFit(format_.height))
        throw Failure{"the movie is longer than the " + std::to_string(frames_) +
                      " frames that fit one AVI of 1 GiB; with --keep-inputs convert it in parts with --start and "
                      "--duration"};
    auto size = static_cast<std::uint32_t>(rowInputBytes * format_.height);
    std::uint8_t chunk[chunkHeaderBytes] = {'0', '0', 'd', 'c', static_cast<std::uint8_t>(size),
                                            static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size >> 16),
                                            static_cast<std::uint8_t>(size >> 24)};
    iovec parts[2] = {{chunk, sizeof chunk},
                      {const_cast<std::uint8_t*>(words), static_cast<std::size_t>(rowInputBytes) * format_.height}};
    movie_.write(parts, 2);
    sound_.write(sound, frameSoundBytes(format_));
    ++frames_;
}

void ConverterInputs::commit()
{
    movie_.writeAt(4, le32(movie_.size() - 8).data(), 4);
    movie_.writeAt(moviSizeOffset_, le32(movie_.size() - moviSizeOffset_ - 4).data(), 4);
    movie_.writeAt(frameCountOffset, le32(frames_).data(), 4);
    auto soundBytes = static_cast<std::uint32_t>(sound_.size() - 44);
    if (soundBytes & 1) sound_.write("", 1);  // the pad byte of an odd chunk
    Bytes header = wavHeader(static_cast<std::uint32_t>(format_.rate),
                             static_cast<std::uint16_t>(format_.channels), soundBytes);
    sound_.writeAt(0, header.data(), header.size());
    movie_.commit();
    sound_.commit();
}

}  // namespace tarvmake
