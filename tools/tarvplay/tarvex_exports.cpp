#include "tarvplay/tarvex_exports.h"

#include "output/output_file.h"
#include "platform/hidden_temporary.h"
#include "platform/stop_signals.h"
#include "riff/riff_writer.h"
#include "tarvplay/export_file.h"
#include "tarvplay/png_file.h"
#include "tarvplay/progress_bar.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace tarvplay {

static std::string fixed3(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

static std::string sampleRateText(const TarvexHeader& header, const PlaybackRate& rate)
{
    if (rate.sampleRate <= 0) return "none (the period is not positive)";
    return std::to_string(rate.sampleRate) + " Hz (" + std::to_string(colourClockHz) + " / " +
           std::to_string(header.period) + ")";
}

static std::string frameRateText(const PlaybackRate& rate)
{
    char fallback[80];
    std::snprintf(fallback, sizeof fallback, "playback takes %g frames per second, without sound", fallbackFrameRate);
    if (rate.framesPerSecond <= 0) return "none (" + std::string(fallback) + ")";
    std::string text = fixed3(rate.framesPerSecond) + " frames per second";
    if (!rate.usable) text += " (not 1 to 100: " + std::string(fallback) + ")";
    return text;
}

void printInfo(const TarvexFile& tarvex, Console& out)
{
    const TarvexHeader& header = tarvex.header;
    const RecordLayout& layout = tarvex.layout;
    PlaybackRate rate = playbackRate(header);
    int blocks = audioBlockCount(header);
    printLine(out, "file: " + tarvex.path);
    printLine(out, "samples per frame: " + std::to_string(header.samplesPerFrame));
    printLine(out, "period: " + std::to_string(header.period));
    printLine(out, "channels: " + std::to_string(header.channels) +
                       (blocks == 2 ? " (two audio blocks per record)" : " (one audio block per record)"));
    printLine(out, "height: " + std::to_string(header.height));
    printLine(out, "width: " + std::to_string(header.width));
    printLine(out, "sample rate: " + sampleRateText(header, rate));
    printLine(out, "frame rate: " + frameRateText(rate));
    printLine(out, "frames: " + std::to_string(layout.wholeRecords));
    printLine(out, "duration: " + (rate.framesPerSecond > 0
                                       ? fixed3(static_cast<double>(layout.wholeRecords) / rate.framesPerSecond) + " s"
                                       : std::string("unknown")));
    printLine(out, "record size: " + std::to_string(layout.recordBytes) + " bytes (" +
                       std::to_string(pictureBytes(header)) + " picture, " +
                       std::to_string(layout.recordBytes - pictureBytes(header)) + " sound)");
    printLine(out, "end: " + (layout.cutBytes ? cutRecordText(layout) : std::string("a whole record")));
    double played = rate.usable ? rate.framesPerSecond : fallbackFrameRate;
    printLine(out, "data rate: " + std::to_string(std::lround(static_cast<double>(layout.recordBytes) * played / 1024)) +
                       " KB/s to read, at " + fixed3(played) + " frames per second");
    std::string beyond = beyondStockAmiga(header);
    printLine(out, "Amiga: " + (beyond.empty() ? std::string("a stock machine plays it")
                                               : "beyond a stock machine: " + beyond));
}

std::string cannotWriteLine(const std::string& path, const std::string& reason)
{
    return "cannot write output file " + path + ": " + reason;
}

std::string frameFileName(const std::string& folder, std::int64_t number, std::int64_t last)
{
    std::size_t digits = std::max<std::size_t>(6, std::to_string(last).size());
    std::string counted = std::to_string(number);
    return folder + "/frame_" + std::string(digits - counted.size(), '0') + counted + ".png";
}

static void makeFolder(const std::string& folder, Console& errors)
{
    if (mkdir(folder.c_str(), 0777) == 0) return;
    int error = errno;  // mkdir's reason, before the look at what stands there
    struct stat info;
    if (error == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    failOnFile(errors, folder, std::string("cannot make the folder: ") + std::strerror(error));
}

namespace {

struct FrameExport {
    RecordBytes record;
    DecodedPicture picture;
    RgbPicture rgb;
};

}  // namespace

void exportFrames(TarvexFile& tarvex, const std::string& folder, FrameRange range, Aspect aspect, int lineRepeat,
                  Console& errors)
{
    requirePictureRows(tarvex, errors);
    requireWholeRecords(tarvex, errors);
    std::int64_t frames = tarvex.layout.wholeRecords;
    if (range.first > frames)
        failOnFile(errors, tarvex.path,
                   "--from " + std::to_string(range.first) + " is past the file's " + std::to_string(frames) +
                       " frames");
    std::int64_t last = range.last == 0 ? frames : std::min(range.last, frames);
    makeFolder(folder, errors);
    watchStopSignalsInDialog();  // which take away a frame's file that is not whole
    removeAbandonedTemporaries(folder, "tarvplay");
    auto work = std::make_unique<FrameExport>();
    ProgressBar bar = startProgress(stderr, "frames", last - range.first + 1);
    for (std::int64_t f = range.first - 1; f < last; ++f) {
        readRecord(tarvex, f, work->record, errors);
        decodePicture(work->record.bytes, tarvex.header, work->picture);
        displayColours(work->picture, tarvex.header.height, aspect, lineRepeat, work->rgb);
        std::string path = frameFileName(folder, f + 1, frames), error;
        if (!writePng(path, work->rgb, error)) {
            endProgress(bar);
            failWith(errors, cannotWriteLine(path, error));
        }
        showProgress(bar, f + 2 - range.first);
    }
    endProgress(bar);
}

namespace {

struct SoundExport {
    RecordBytes record;
    DecodedSound sound;
    std::uint8_t wavBytes[2 * maxSamplesPerFrame];
};

}  // namespace

static std::uint32_t wavDataBytes(const TarvexFile& tarvex, Console& errors)
{
    std::int64_t bytes = tarvex.layout.wholeRecords * tarvex.header.samplesPerFrame * audioBlockCount(tarvex.header);
    if (bytes > std::int64_t{0xFFFFFFFF} - 36) failOnFile(errors, tarvex.path, "the sound is too long for a WAV file");
    return static_cast<std::uint32_t>(bytes);
}

void exportWav(TarvexFile& tarvex, const std::string& wavPath, Console& errors)
{
    requireWholeRecords(tarvex, errors);
    PlaybackRate rate = playbackRate(tarvex.header);
    if (rate.sampleRate <= 0)
        failOnFile(errors, tarvex.path,
                   "period " + std::to_string(tarvex.header.period) + " gives no sample rate for a WAV file");
    if (sameFile(wavPath, tarvex.file)) failOnFile(errors, wavPath, "the WAV file would overwrite the Tarvex file");
    int blocks = audioBlockCount(tarvex.header);
    Bytes header = wavHeader(static_cast<std::uint32_t>(rate.sampleRate), static_cast<std::uint16_t>(blocks),
                             wavDataBytes(tarvex, errors));

    auto work = std::make_unique<SoundExport>();
    // A FIFO or a device (a pipe to a player, /dev/stdout) is written as it
    // comes; a file under a hidden name until it is whole.
    struct stat target {};
    bool straight = stat(wavPath.c_str(), &target) == 0 && !S_ISREG(target.st_mode);
    watchStopSignalsInDialog();
    if (!straight) removeAbandonedTemporaries(folderOf(wavPath), "tarvplay");
    ExportFile whole;
    OutputFile wav{};
    if (straight) openOutputFile(wav, wavPath);
    else openOutputDescriptor(wav, whole.create(wavPath), wavPath);
    writeOutputBytes(wav, header.data(), header.size());
    std::int64_t frames = tarvex.layout.wholeRecords;
    ProgressBar bar = startProgress(stderr, "sound", frames);
    for (std::int64_t f = 0; f < frames; ++f) {
        readRecordSound(tarvex, f, work->record, errors);
        decodeSound(work->record.bytes, tarvex.header, work->sound);
        // WAV samples are unsigned: silence at 0x80.
        for (int i = 0; i < work->sound.count; ++i)
            work->wavBytes[i] = static_cast<std::uint8_t>(work->sound.samples[i] ^ 0x80);
        writeOutputBytes(wav, work->wavBytes, static_cast<std::size_t>(work->sound.count));
        showProgress(bar, f + 1);
    }
    endProgress(bar);
    finishRecord(wav);
    if (std::optional<WriteFailure> failure = closeOutputFile(wav))
        failWith(errors, cannotWriteLine(failure->path, writeFailureReason(*failure)));
    if (!straight && !whole.commit()) failOnFile(errors, wavPath, std::string("cannot rename the WAV file to its name: ") + std::strerror(errno));
}

}  // namespace tarvplay
