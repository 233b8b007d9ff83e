#include "interop/media.h"

#include "encoder/ham_encoder.h"

#include <algorithm>
#include <cmath>

ProgramResult runFfmpeg(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram("/usr/bin/env", command, "");
}

Bytes decodeToRgb(const std::string& moviePath, const std::string& scratch)
{
    std::string rgbPath = scratch + "/decoded.rgb";
    ProgramResult run = runFfmpeg({"-i", moviePath, "-f", "rawvideo", "-pix_fmt", "rgb24", rgbPath});
    if (run.status != 0) return {};
    return readFileBytes(rgbPath);
}

static std::int16_t bigEndian16(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::int16_t>(bytes[at] << 8 | bytes[at + 1]);
}

TarvexLayout readTarvexLayout(const Bytes& file)
{
    TarvexLayout layout{};
    if (file.size() < 14) return layout;
    layout.samplesPerFrame = bigEndian16(file, 4);
    layout.period = bigEndian16(file, 6);
    layout.channels = bigEndian16(file, 8);
    layout.height = bigEndian16(file, 10);
    layout.width = bigEndian16(file, 12);
    layout.recordBytes = 240 * std::int64_t{layout.height} + layout.samplesPerFrame * (layout.channels == 2 ? 2 : 1);
    auto recordsBytes = static_cast<std::int64_t>(file.size()) - 14;
    layout.records = recordsBytes / layout.recordBytes;
    layout.wholeRecords = recordsBytes % layout.recordBytes == 0;
    return layout;
}

const std::uint8_t* recordPicture(const Bytes& file, const TarvexLayout& layout, std::int64_t record)
{
    return file.data() + 14 + record * layout.recordBytes;
}

const std::uint8_t* recordSound(const Bytes& file, const TarvexLayout& layout, std::int64_t record)
{
    return recordPicture(file, layout, record) + 240 * layout.height;
}

static void putBe16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

static void putBe32(Bytes& bytes, std::uint32_t value)
{
    putBe16(bytes, static_cast<std::uint16_t>(value >> 16));
    putBe16(bytes, static_cast<std::uint16_t>(value));
}

// One CDXL frame: a 32-byte header, the 16 base colours as 0x0RGB words, then
// the picture rows exactly as the Tarvex record holds them, and no sound.
static void appendCdxlFrame(Bytes& cdxl, const std::uint8_t* picture, int height, int number,
                            std::uint32_t& previous)
{
    constexpr std::uint32_t paletteBytes = 32;
    std::uint32_t size = 32 + paletteBytes + 240 * static_cast<std::uint32_t>(height);
    cdxl.push_back(1);            // type
    cdxl.push_back(0x80 | 0x01);  // row-interleaved planes, HAM
    putBe32(cdxl, size);
    putBe32(cdxl, previous);
    putBe16(cdxl, 0);
    putBe16(cdxl, static_cast<std::uint16_t>(number));
    putBe16(cdxl, 320);
    putBe16(cdxl, static_cast<std::uint16_t>(height));
    cdxl.push_back(0);
    cdxl.push_back(6);  // planes
    putBe16(cdxl, paletteBytes);
    putBe16(cdxl, 0);   // sound bytes
    cdxl.insert(cdxl.end(), 8, 0);
    for (const Rgb4& colour : BasePalette)
        putBe16(cdxl, static_cast<std::uint16_t>(colour.red << 8 | colour.green << 4 | colour.blue));
    cdxl.insert(cdxl.end(), picture, picture + 240 * height);
    previous = size;
}

Bytes decodeTarvexPictures(const Bytes& file, const std::string& scratch)
{
    TarvexLayout layout = readTarvexLayout(file);
    Bytes cdxl;
    std::uint32_t previous = 0;
    for (std::int64_t record = 0; record < layout.records; ++record) {
        int number = static_cast<int>(record) + 1;
        appendCdxlFrame(cdxl, recordPicture(file, layout, record), layout.height, number, previous);
    }
    std::string cdxlPath = scratch + "/pictures.cdxl";
    writeFileBytes(cdxlPath, cdxl);
    return decodeToRgb(cdxlPath, scratch);
}

double psnr(const Bytes& expected, const Bytes& actual)
{
    if (expected.size() != actual.size() || expected.empty()) return 0;
    double squares = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        int d = expected[i] - actual[i];
        squares += static_cast<double>(d * d);
    }
    if (squares == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(expected.size()) / squares);
}

Bytes flipRows(const Bytes& rgb, int height)
{
    constexpr std::size_t rowBytes = 320 * 3;
    std::size_t frameBytes = rowBytes * static_cast<std::size_t>(height);
    Bytes flipped(rgb.size());
    for (std::size_t frame = 0; frame + frameBytes <= rgb.size(); frame += frameBytes)
        for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
            std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(frame + y * rowBytes), rowBytes,
                        flipped.begin() + static_cast<std::ptrdiff_t>(frame + (height - 1 - y) * rowBytes));
    return flipped;
}

std::uint32_t readLe32At(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
