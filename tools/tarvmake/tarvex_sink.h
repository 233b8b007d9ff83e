#pragma once
// Everything tarvmake writes: the Tarvex file, as the converters lay it out,
// and the converter's own inputs for the same file (--keep-inputs). The
// project's format and RIFF code is used here only.

#include "encoder/picture.h"
#include "format/tarvex_format.h"
#include "tarvmake/temp_file.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarvmake {

struct MovieFormat {
    int fps;
    int height;
    int rate;
    int channels;
};

TarvexHeader tarvexHeaderOf(const MovieFormat& format);

// The bytes of one frame record: the picture's plane rows, the sound blocks.
std::int64_t recordBytes(const MovieFormat& format);

// What an existing OUTPUT holds, as far as it can be read.
struct ExistingOutput {
    bool tarvexOrNothing;  // it begins as a Tarvex file, or holds nothing
    int readError;         // errno's value when it cannot be read, else 0
};
ExistingOutput existingOutput(const std::string& path);

class TarvexSink {
public:
    TarvexSink(const std::string& path, const MovieFormat& format);
    // The frame's plane rows, top row first, then its sound made signed, the
    // left block before the right.
    void writeRecord(const FrameImage& image, const std::uint8_t* sound);
    // The sound of a record already written, in its place.
    void writeSoundAt(std::int64_t frame, const std::uint8_t* sound);
    void commit() { file_.commit(); }
    std::int64_t bytes() const { return file_.size(); }

private:
    void signBlocks(const std::uint8_t* sound);

    TempFile file_;
    MovieFormat format_;
    std::unique_ptr<AudioBlock[]> blocks_;  // left, right
};

// DIR/movie.avi, the frames as RGB555 words top row first, and DIR/sound.wav,
// the plain 44-byte header, the six bytes in front of the samples that the
// converter passes over, then every frame's samples.
class ConverterInputs {
public:
    ConverterInputs(const std::string& folder, const MovieFormat& format);
    void writeFrame(const std::uint8_t* words, const std::uint8_t* sound);
    // The sound of a frame already written, in its place.
    void writeSoundAt(std::int64_t frame, const std::uint8_t* sound);
    // Fills in the sizes and the frame count, and renames both.
    void commit();

    // The frames of this height that one AVI of 1 GiB holds.
    static std::int64_t framesThatFit(int height);
    std::int64_t frames() const { return frames_; }

private:
    MovieFormat format_;
    TempFile movie_;
    TempFile sound_;
    std::int64_t moviSizeOffset_;
    std::int64_t frames_ = 0;
};

}  // namespace tarvmake
