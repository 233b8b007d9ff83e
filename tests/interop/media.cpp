#include "interop/media.h"

#include "format/tarvex_decoder.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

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

TarvexLayout readTarvexLayout(const Bytes& file)
{
    TarvexLayout layout{};
    TarvexHeader header;
    auto fileBytes = static_cast<std::int64_t>(file.size());
    if (decodeTarvexHeader(file.data(), fileBytes, header) != HeaderProblem::none) return layout;
    RecordLayout records = recordLayout(header, fileBytes);
    layout = TarvexLayout{header.samplesPerFrame, header.period, header.channels, header.height, header.width,
                          records.recordBytes,    records.wholeRecords, records.cutBytes == 0};
    return layout;
}

const std::uint8_t* recordPicture(const Bytes& file, const TarvexLayout& layout, std::int64_t record)
{
    return file.data() + fileHeaderBytes + record * layout.recordBytes;
}

const std::uint8_t* recordSound(const Bytes& file, const TarvexLayout& layout, std::int64_t record)
{
    return recordPicture(file, layout, record) + std::int64_t{planeRowBytes} * std::max<std::int16_t>(layout.height, 0);
}

Bytes decodeTarvexPictures(const Bytes& file)
{
    TarvexLayout layout = readTarvexLayout(file);
    TarvexHeader header{layout.samplesPerFrame, layout.period, layout.channels, layout.height, layout.width};
    static DecodedPicture picture;
    Bytes rgb;
    for (std::int64_t record = 0; record < layout.records; ++record) {
        decodePicture(recordPicture(file, layout, record), header, picture);
        for (int y = 0; y < layout.height; ++y)
            for (const Rgb4& colour : picture.rows[y].pixel)
                for (std::uint8_t component : {colour.red, colour.green, colour.blue}) rgb.push_back(displayLevel(component));
    }
    return rgb;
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

}  // namespace testsupport
