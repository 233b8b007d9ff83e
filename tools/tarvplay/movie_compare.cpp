#include "tarvplay/movie_compare.h"

#include "avi/avi_header.h"
#include "avi/chunk_walk.h"
#include "encoder/colour_reduction.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace tarvplay {

double psnrOf(double squaredErrorSum, std::int64_t values)
{
    if (squaredErrorSum <= 0) return INFINITY;
    double meanSquaredError = squaredErrorSum / static_cast<double>(values);
    return 10 * std::log10(255.0 * 255.0 / meanSquaredError);
}

std::string psnrText(double psnr)
{
    if (std::isinf(psnr)) return "identical";
    char text[40];
    std::snprintf(text, sizeof text, "%.2f dB", psnr);
    return text;
}

namespace {

// The movie's rows taken in one read.
constexpr int compareRows = 32;

// Every buffer of the comparison, set up once.
struct MovieComparison {
    TarvexFile* tarvex;
    Console* out;
    Console* errors;
    VideoInfo video;
    RowGroup<compareRows> rows;
    std::uint8_t source[maxPictureRows][3 * rowPixels];  // the movie's picture, 8 bits a component
    RecordBytes record;
    DecodedPicture picture;
    std::int64_t framesCompared;
    double squaredErrorSum;
};

void widenRow(const std::uint8_t* row, std::uint8_t* rgb)
{
    for (int x = 0; x < rowPixels; ++x) {
        unsigned word = pixelWord(row, x);
        rgb[3 * x] = widenFiveBits(word >> 10 & 31);
        rgb[3 * x + 1] = widenFiveBits(word >> 5 & 31);
        rgb[3 * x + 2] = widenFiveBits(word & 31);
    }
}

double squaredError(const std::uint8_t* source, const ColourRow& decoded)
{
    double sum = 0;
    for (int x = 0; x < rowPixels; ++x) {
        const Rgb4& colour = decoded.pixel[x];
        const std::uint8_t shown[3] = {displayLevel(colour.red), displayLevel(colour.green), displayLevel(colour.blue)};
        for (int c = 0; c < 3; ++c) {
            double difference = static_cast<double>(source[3 * x + c]) - shown[c];
            sum += difference * difference;
        }
    }
    return sum;
}

std::int64_t valuesPerFrame(const MovieComparison& comparison) { return std::int64_t{3} * rowPixels * comparison.video.height; }

void compareFrame(MovieComparison& comparison)
{
    TarvexFile& tarvex = *comparison.tarvex;
    readRecord(tarvex, comparison.framesCompared, comparison.record, *comparison.errors);
    decodePicture(comparison.record.bytes, tarvex.header, comparison.picture);
    double sum = 0;
    for (int y = 0; y < comparison.video.height; ++y)
        sum += squaredError(comparison.source[y], comparison.picture.rows[y]);
    comparison.squaredErrorSum += sum;
    ++comparison.framesCompared;
    printLine(*comparison.out, "frame " + std::to_string(comparison.framesCompared) + ": " +
                                   psnrText(psnrOf(sum, valuesPerFrame(comparison))));
}

// The movie's frame chunk read as the converter reads it (rows in the
// movie's order, a chunk of size 0 repeating the picture, missing rows
// black), then compared with the next record's picture.
void compareFrameChunk(MovieComparison& comparison, ByteFile& movie, std::int32_t chunkSize)
{
    const VideoInfo& video = comparison.video;
    readFrameRows(movie, chunkSize, video.height, video.topDown, comparison.rows, [&comparison](const auto& rows) {
        for (int i = 0; i < rows.count; ++i) widenRow(rows.bytes[i], comparison.source[rows.y[i]]);
    });
    compareFrame(comparison);
}

}  // namespace

static VideoInfo readMovieHeader(ByteFile& movie, const std::string& path, Console& errors)
{
    AviHeader header = readAviHeader(movie);
    if (header.failure.kind != AviFailureKind::none) failOnFile(errors, path, header.failure.text);
    return header.video;
}

void compareWithMovie(TarvexFile& tarvex, const std::string& moviePath, Console& out, Console& errors)
{
    requirePictureRows(tarvex, errors);
    requireWholeRecords(tarvex, errors);
    auto comparison = std::make_unique<MovieComparison>();  // zeroed: a repeated frame before the first is black
    ByteFile movie{};
    if (!openForReading(movie, moviePath))
        failOnFile(errors, moviePath, std::string("cannot open: ") + std::strerror(errno));
    VideoInfo video = readMovieHeader(movie, moviePath, errors);
    if (video.height != tarvex.header.height)
        failOnFile(errors, moviePath,
                   "height " + std::to_string(video.height) + " differs from the Tarvex file's " +
                       std::to_string(tarvex.header.height));
    comparison->tarvex = &tarvex;
    comparison->out = &out;
    comparison->errors = &errors;
    comparison->video = video;
    std::int64_t records = tarvex.layout.wholeRecords;
    // The converter stops at the movie's frame count; the file may hold fewer.
    auto limit = static_cast<std::int32_t>(
        video.frameCount > 0 && video.frameCount < records ? video.frameCount : std::min<std::int64_t>(records, INT32_MAX));
    walkMovieChunks(movie, KeyPoll{nullptr, nullptr}, limit, [&comparison](ByteFile& avi, std::int32_t chunkSize) {
        compareFrameChunk(*comparison, avi, chunkSize);
    });
    if (comparison->framesCompared == 0) failOnFile(errors, moviePath, "the movie has no frame to compare");
    printLine(out, "overall: " + psnrText(psnrOf(comparison->squaredErrorSum,
                                                 comparison->framesCompared * valuesPerFrame(*comparison))) +
                       " over " + std::to_string(comparison->framesCompared) + " frames");
    if (comparison->framesCompared < records)
        warnOnFile(errors, moviePath,
                   "the movie ends after " + std::to_string(comparison->framesCompared) + " frames; the Tarvex file has " +
                       std::to_string(records));
}

}  // namespace tarvplay
