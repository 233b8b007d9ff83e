#pragma once
// Debian's ffmpeg as the test's second opinion: it makes the movies and
// sounds and decodes them to RGB, beside the converter's HAM6 pictures as
// the player's decoder shows them.

#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A scratch folder of each test's own, removed again after it.
template <class Base = testing::Test>
class WithScratchFolder : public Base {
protected:
    ScratchFolder scratch;
    std::string folder = scratch.folder;
};

// ffmpeg from PATH with -nostdin and only its error messages.
ProgramResult runFfmpeg(const std::vector<std::string>& arguments);

// Every frame of a movie (or CDXL file) as 8-bit RGB triples, row by row.
Bytes decodeToRgb(const std::string& moviePath, const std::string& scratch);

// The Tarvex header and the records that follow it.
struct TarvexLayout {
    std::int16_t samplesPerFrame, period, channels, height, width;
    std::int64_t recordBytes;
    std::int64_t records;    // whole records in the file
    bool wholeRecords;       // the file is the header and whole records only
};

TarvexLayout readTarvexLayout(const Bytes& file);
const std::uint8_t* recordPicture(const Bytes& file, const TarvexLayout& layout, std::int64_t record);
const std::uint8_t* recordSound(const Bytes& file, const TarvexLayout& layout, std::int64_t record);

// The pictures of every record as a HAM6 display shows them, in RGB.
Bytes decodeTarvexPictures(const Bytes& file);

// Peak signal to noise ratio in dB of two RGB streams of the same size.
double psnr(const Bytes& expected, const Bytes& actual);

// The same RGB frames with each frame's rows in the opposite order.
Bytes flipRows(const Bytes& rgb, int height);

std::uint32_t readLe32At(const Bytes& bytes, std::size_t at);

}  // namespace testsupport
