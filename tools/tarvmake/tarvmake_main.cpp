// tarvmake: any movie that ffmpeg reads to a Tarvex file. One frame's way,
// top to bottom:
//
//   planConversion      here                     the checks, ffprobe, the placement, the format
//   convertFrames       here                     starts the picture run of ffmpeg, the coding threads and the
//                                                sound's first reading (its gain), then its sound run
//   pictureCommand,     tarvmake/ffmpeg_commands ffmpeg scales to raw 8-bit RGB on one pipe, resamples to
//   soundCommand                                 unsigned 8-bit samples on the other
//   FrameRing::freeSlot tarvmake/frame_ring      a free slot, once this loop has written the frame that held it
//   MovieStreams::      tarvmake/ffmpeg_run      the frame's picture and its samples from both pipes, waiting in
//     readFrame                                  waitForInput (tarvmake/stop_signal_wait) with the stop signals let in
//   FrameRing::submit,  tarvmake/frame_ring      a coding thread takes the slot
//     FrameRing::code
//   placeFrame          tarvmake/frame_picture   the picture in the 320 x height frame, the black bars written
//   quantiseRow         tarvmake/frame_picture   RGB555 words (putQuantisedPixel, encoder/colour_reduction)
//   FrameCoder::        tarvmake/frame_coder     greedy: reduceRowLanes or reduceRowAlternating, encodeHamGroup;
//     codeFrame                                  pixel, optimal: RowCoder::codeRow (encoder/row_coder) from the
//                                                8-bit rows; then packPlaneRow (encoder/bitplane_packer)
//   measureSlot         tarvmake/frame_ring      with --stats: the shown picture's errors (tarvmake/picture_stats)
//   FrameRing::         tarvmake/frame_ring      the coded frames handed back in order to convertFrames, which
//     takeCoded                                  gives each to the writer of convert:
//   TarvexSink::        tarvmake/tarvex_sink     the samples made signed (signSamples, format/tarvex_format), the
//     writeRecord                                record in one write to the hidden temporary file (TempFile,
//                                                tarvmake/temp_file); ConverterInputs::writeFrame with --keep-inputs
//   TarvexSink::        tarvmake/tarvex_sink     the sound of the frames written before the gain was known, in
//     writeSoundAt                               their records' places (MovieStreams::finishLateSound)
//   TarvexSink::commit  tarvmake/tarvex_sink     after the last frame: the temporary file renamed to OUTPUT
//
// Every buffer on that way is in the ring's slots, made before the first
// frame; nothing is allocated per frame.

#include "platform/console.h"
#include "platform/usable_cores.h"
#include "tarvmake/ffmpeg_commands.h"
#include "tarvmake/ffmpeg_run.h"
#include "tarvmake/file_checks.h"
#include "tarvmake/frame_coder.h"
#include "tarvmake/frame_ring.h"
#include "tarvmake/options.h"
#include "tarvmake/picture_stats.h"
#include "tarvmake/progress.h"
#include "tarvmake/run_end.h"
#include "tarvmake/sound_levels.h"
#include "tarvmake/stop_signal_wait.h"
#include "tarvmake/tarvex_sink.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace tarvmake {

namespace {

void printLine(const std::string& line) { std::cerr << "tarvmake: " << line << '\n' << std::flush; }

// input as ffmpeg opens it, shown under its own name.
ProbedMovie probe(const FfmpegPrograms& programs, const MovieInput& input, const std::string& shown,
                  const Options& options)
{
    FfmpegRun run(programs, input.media, shown, false);
    run.start(probeCommand(input));
    std::string text;
    readToEnd(run, "ffmpeg cannot read " + shown,
              [&text](const std::uint8_t* bytes, std::size_t n) { text.append(reinterpret_cast<const char*>(bytes), n); });
    return parseProbe(text, options.sourceAspect);
}

// The frames the movie has from the start on, no more than --duration asks for.
std::optional<std::int64_t> expectedFrames(const Options& options, const ProbedMovie& movie)
{
    std::optional<std::int64_t> asked, there;
    if (options.duration) asked = framesFor(*options.duration, options.fps);
    if (movie.duration) there = framesFor(std::max(0.0, *movie.duration - options.start.value_or(0)), options.fps);
    if (asked && there) return std::min(*asked, *there);
    return asked ? asked : there;
}

void checkFitsOneAvi(const Options& options, std::optional<std::int64_t> frames)
{
    std::int64_t most = ConverterInputs::framesThatFit(options.height);
    if (options.keepInputs.empty() || !frames || *frames <= most) return;
    throw Failure{options.input + ": " + std::to_string(*frames) + " frames at " + std::to_string(options.fps) +
                  " fps do not fit one AVI of 1 GiB, which holds " + std::to_string(most) + " (" +
                  std::to_string(most / options.fps) + " s); with --keep-inputs convert it in parts with --start and "
                  "--duration"};
}

// Lines on standard output, each written at once. The first failure is
// kept for the end; the conversion goes on meanwhile.
class OutputLines {
public:
    void write(const std::string& line)
    {
        if (error_) return;
        errno = 0;
        std::cout << line << '\n' << std::flush;
        if (!std::cout) error_ = errno ? errno : EIO;
    }
    int error() const { return error_; }

private:
    int error_ = 0;
};

int threadCount(const Options& options)
{
    if (options.threads > 0) return options.threads;
    return usableCores();
}

// Where the pictures come from: the movie's own, one picture (a cover or
// --picture) for the whole sound, or black for a sound alone.
enum class Pictures { movie, still, black };

// What the conversion takes from the command line and the probe.
struct Plan {
    FfmpegPrograms programs;
    MovieInput input;
    Pictures pictures;
    MovieInput still;  // --picture, or the input for its cover
    std::optional<BurntSubtitles> subtitles;
    ProbedMovie movie;
    Placement placement;
    std::optional<std::int64_t> limit;     // --duration in frames
    std::optional<std::int64_t> expected;  // the frames the movie is likely to give
    double first;                          // the instant of the first frame
    double gainDb;                         // --gain and the normalizing gain together
    std::optional<double> normalizingDb;   // with --normalize, for a sound that is not all silence
    MovieFormat format;
};

// --gain beyond full scale: the line that says how much of the sound it cuts.
std::optional<std::string> clippingWarning(const Options& options, const SoundLevels& levels, double gainDb)
{
    double share = levels.shareClippedAt(std::pow(10, gainDb / 20));
    if (options.gainDb <= 0 || share == 0) return std::nullopt;
    char line[160];
    std::snprintf(line, sizeof line, "--gain %g pushes %.*f %% of the samples past full scale, where they are cut",
                  options.gainDb, share < 0.1 ? 1 : 0, 100 * share);
    return line;
}

// Whether the sound is read once before it is written: for --normalize,
// and for the warning when --gain may cut it.
bool measuresSound(const Options& options, const Plan& plan)
{
    return plan.movie.hasSound && (options.normalize || options.gainDb > 0);
}

// The gain the sound is written with, from --gain and, with --normalize,
// its loudest sample; the warning when --gain cuts it.
std::optional<std::string> settleGain(Plan& plan, const Options& options, const SoundLevels& levels)
{
    if (options.normalize && levels.peak() > 0) {
        plan.normalizingDb = -20 * std::log10(levels.peak());
        plan.gainDb += *plan.normalizingDb;
    }
    return clippingWarning(options, levels, plan.gainDb);
}

// The input's own subtitles keep its clock; a file of them counts from
// the movie's start, as a player shows them.
void settleSubtitles(Plan& plan, const Options& options)
{
    if (options.subtitles.empty()) return;
    if (plan.pictures != Pictures::movie)
        throw Failure{"--subtitles goes with the input's own pictures, not with a still picture or black"};
    bool own = options.subtitles == options.input;
    MovieInput file = own ? plan.input : checkInput(options.subtitles);
    plan.subtitles = BurntSubtitles{file.media, own ? plan.first : plan.first - plan.movie.startTime};
}

// The pictures' source and where they go in the frame.
void settlePictures(Plan& plan, const Options& options)
{
    const ProbedMovie& movie = plan.movie;
    int lineRepeat = options.doubled ? 2 : 1;
    double aspect = movie.displayAspect;
    if (!options.picture.empty()) {
        plan.pictures = Pictures::still;
        plan.still = checkInput(options.picture);
        ProbedMovie picture = probe(plan.programs, plan.still, options.picture, options);
        if (!picture.hasVideo && !picture.hasCover) throw Failure{options.picture + " has no picture"};
        aspect = picture.displayAspect;
    } else if (movie.hasVideo) {
        plan.pictures = Pictures::movie;
    } else if (movie.hasCover) {
        plan.pictures = Pictures::still;
        plan.still = plan.input;
    } else if (movie.hasSound) {
        plan.pictures = Pictures::black;
        aspect = frameWidth * pixelAspect(options.aspect) / lineRepeat / options.height;  // the frame's own: it fills it
    } else {
        throw Failure{options.input + " has neither pictures nor sound"};
    }
    plan.placement = placePicture(aspect, options.height, options.fit, options.aspect, lineRepeat);
    settleSubtitles(plan, options);
}

std::vector<std::string> picturesCommand(const Options& options, const Plan& plan)
{
    switch (plan.pictures) {
    case Pictures::still: return stillCommand(options, plan.still, plan.placement, *plan.limit);
    case Pictures::black: return blackCommand(options, plan.placement, *plan.limit);
    case Pictures::movie: break;
    }
    PictureFilters filters{options.deinterlace.value_or(plan.movie.interlaced), plan.movie.frameRate,
                           scaleThreadsFor(usableCores()), plan.subtitles};
    return pictureCommand(options, plan.input, plan.first, plan.placement, plan.limit, filters);
}

// ffmpeg's image sequences find no decoder for GIF pictures.
void refuseGifSequence(const MovieInput& input, const std::string& name)
{
    std::string tail = name.substr(name.size() - std::min<std::size_t>(name.size(), 4));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (input.imageSequence && tail == ".gif")
        throw Failure{name + ": a sequence of GIF pictures is not read; turn them into PNG pictures first, for "
                             "example with ffmpeg -c:v gif -i '" + name + "' '" + name.substr(0, name.size() - 4) +
                      ".png', and convert those"};
}

Plan planConversion(const Options& options, const FfmpegPrograms& programs, const MovieInput& input,
                    const MovieFormat& format)
{
    Plan plan{};
    plan.programs = programs;
    plan.input = input;
    plan.format = format;
    if (!options.quiet && options.maxRateKb)
        printLine("for --max-rate " + std::to_string(*options.maxRateKb) + ": " + maxRateChoice(options));
    if (!options.quiet)
        for (const std::string& warning : rateWarnings(options)) printLine("warning: " + warning);
    plan.movie = probe(plan.programs, plan.input, options.input, options);
    plan.first = firstInstant(options, plan.movie);
    settlePictures(plan, options);
    if (options.duration) plan.limit = framesFor(*options.duration, options.fps);
    plan.expected = expectedFrames(options, plan.movie);
    if (plan.pictures != Pictures::movie) {
        if (!plan.expected)
            throw Failure{options.input + ": the length of its sound is not known; give it with --duration"};
        plan.limit = plan.expected;
    }
    checkFitsOneAvi(options, plan.expected);
    plan.gainDb = options.gainDb;
    return plan;
}

// Where the frames go, in the movie's order, and what the conversion says
// on its way.
struct FrameOutput {
    std::function<void(const FrameSlot&)> write;
    // The sound of a frame already written with silence, for its place.
    std::function<void(std::int64_t frame, const std::uint8_t* sound)> writeSound;
    std::function<void(const std::string&)> warn;
};

// Reads, codes and writes every frame; gives how many. The ring stands
// before the ffmpeg runs, so that an early end stops ffmpeg first and then
// lets the threads finish the frames they hold. The sound's first reading
// runs beside the pictures, which do not wait for the gain it finds.
std::int64_t convertFrames(const Options& options, Plan& plan, const FrameOutput& output)
{
    ToggleChain chain;
    auto soundBytes = static_cast<std::size_t>(tarvexHeaderOf(plan.format).samplesPerFrame) * options.channels;
    bool words = codesFromWords(options) || !options.keepInputs.empty();
    FrameRing ring(FrameShape{plan.placement, options.height, soundBytes, options.stats, words, !codesFromWords(options)},
                   threadCount(options),
                   [&] { return makeFrameCoder(options, pictureArea(plan.placement, options.height), chain); });
    bool ownPicture = !options.picture.empty();
    FfmpegRun pictureRun(plan.programs, ownPicture ? plan.still.media : plan.input.media,
                         ownPicture ? options.picture : options.input, options.verbose);
    FfmpegRun soundRun(plan.programs, plan.input.media, options.input, options.verbose);
    FfmpegRun measureRun(plan.programs, plan.input.media, options.input, options.verbose);
    pictureRun.start(picturesCommand(options, plan));
    auto startSound = [&] { soundRun.start(soundCommand(options, plan.input, plan.first, plan.gainDb)); };
    bool measures = measuresSound(options, plan);
    if (measures) measureRun.start(peakCommand(options, plan.input, plan.first));
    else if (plan.movie.hasSound) startSound();
    LateSound late{measures ? &measureRun : nullptr,
                   [&](const SoundLevels& levels) {
                       std::optional<std::string> warning = settleGain(plan, options, levels);
                       if (warning) output.warn(*warning);
                       startSound();
                   },
                   [&](std::int64_t frame, const std::uint8_t* sound) {
                       if (FrameSlot* slot = ring.heldSlot(frame)) std::memcpy(slot->sound.data(), sound, soundBytes);
                       else output.writeSound(frame, sound);
                   }};
    MovieStreams streams(pictureRun, plan.movie.hasSound ? &soundRun : nullptr, soundBytes, late);
    std::int64_t frames = 0;
    for (; !plan.limit || frames < *plan.limit; ++frames) {
        FrameSlot* slot;
        while (!(slot = ring.freeSlot())) output.write(*ring.takeCoded(true));
        if (!streams.readFrame(slot->scaled.data(), slot->scaled.size(), slot->sound.data(), slot->sound.size())) break;
        ring.submit();
        while (const FrameSlot* coded = ring.takeCoded(false)) output.write(*coded);
    }
    if (!plan.limit || frames < *plan.limit) streams.finishPictures();
    streams.finishLateSound();
    streams.end();
    while (const FrameSlot* coded = ring.takeCoded(true)) output.write(*coded);
    return frames;
}

std::string frameCount(std::int64_t frames) { return std::to_string(frames) + (frames == 1 ? " frame" : " frames"); }

// The sound as the file holds it, and what was done to it.
std::string soundText(const Options& options, const Plan& plan)
{
    TarvexHeader header = tarvexHeaderOf(plan.format);
    char text[256];
    std::snprintf(text, sizeof text, "%d Hz %s%s%d samples a frame, period %d%s", options.rate,
                  options.channels == 2 ? "stereo" : "mono", plan.movie.hasSound ? " (" : ", ",
                  header.samplesPerFrame, header.period, plan.movie.hasSound ? ")" : "");
    if (!plan.movie.hasSound) return std::string("no sound (silence at ") + text + ")";
    if (!options.normalize) return text;
    if (!plan.normalizingDb) return text + std::string(", all silence");
    char normalized[64];
    std::snprintf(normalized, sizeof normalized, ", normalized (%+.1f dB)", *plan.normalizingDb);
    return text + std::string(normalized);
}

// How to play a film whose lines are each shown twice.
std::string doubledText(const Options& options)
{
    if (!options.doubled) return "";
    return "; every line is shown twice (" + std::to_string(2 * options.height) +
           " on the screen): play it with TarvPlay FILE DOUBLE, or tarvplay --double";
}

const char* screenName(Aspect aspect)
{
    switch (aspect) {
    case Aspect::pal: return "for a PAL screen";
    case Aspect::ntsc: return "for an NTSC screen";
    case Aspect::square: break;
    }
    return "in square pixels";
}

std::string summary(const Options& options, const Plan& plan, std::int64_t frames, std::int64_t bytes)
{
    double rate = static_cast<double>(recordBytes(plan.format)) * options.fps / 1024;
    char tail[128];
    std::snprintf(tail, sizeof tail, ", %lld bytes, %.0f KB/s", static_cast<long long>(bytes), rate);
    return options.output + ": " + frameCount(frames) + " of 320 x " + std::to_string(options.height) + " at " +
           std::to_string(options.fps) + " fps " + screenName(options.aspect) + ", " + soundText(options, plan) + tail +
           doubledText(options);
}

void addCounts(CodingCounts& total, const CodingCounts& frame)
{
    total.rows += frame.rows;
    total.repeatedRows += frame.repeatedRows;
    total.columns += frame.columns;
    total.sharedColumns += frame.sharedColumns;
}

// What the coder took over instead of computing, for --stats.
std::string countsText(const CodingCounts& counts)
{
    int rows = counts.rows + counts.repeatedRows;
    if (rows == 0) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%.1f %% of the rows repeated the frame before, %.1f %% of the columns coded shared tables",
                  100.0 * counts.repeatedRows / rows, counts.columns ? 100.0 * static_cast<double>(counts.sharedColumns) / static_cast<double>(counts.columns) : 0.0);
    return text;
}

std::string startText(const Options& options)
{
    if (!options.start) return "";
    std::ostringstream text;
    text << " from " << *options.start << " s on";
    return text.str();
}

int convert(const Options& options)
{
    MovieInput input = checkInput(options.input);
    refuseGifSequence(input, options.input);
    std::string outputPath = checkOutput(options);
    KeptInputsFolder keptFolder(options);
    FfmpegPrograms programs = findFfmpegPrograms(options);
    if (options.verbose && !options.quiet) printLine("ffprobe " + programs.ffprobe + ", ffmpeg " + programs.ffmpeg);
    MovieFormat format{options.fps, options.height, options.rate, options.channels};
    // The files are begun before anything is decoded: one that cannot be written ends the run at once.
    TarvexSink sink(outputPath, format);
    std::optional<ConverterInputs> keptInputs;
    if (!options.keepInputs.empty()) keptInputs.emplace(options.keepInputs, format);
    Plan plan = planConversion(options, programs, input, format);
    Progress progress(plan.expected, !options.quiet && isatty(2));
    PictureStats stats(options.stats ? options.height : 0);
    OutputLines lines;
    CodingCounts counts;
    FrameOutput output;
    output.write = [&](const FrameSlot& slot) {
        sink.writeRecord(slot.image, slot.sound.data());
        if (options.stats) {
            std::optional<double> psnr = framePsnr(slot.squaredError, options.height),
                                  blurred = framePsnr(slot.blurredError, options.height);
            stats.add(psnr, blurred, slot.shownRgb.data(), slot.rgb.data());
            if (options.verbose) lines.write(frameLine(slot.index, psnr, blurred));
            addCounts(counts, slot.counts);
        }
        if (keptInputs) keptInputs->writeFrame(slot.words.data(), slot.sound.data());
        progress.frameDone();
    };
    output.writeSound = [&](std::int64_t frame, const std::uint8_t* sound) {
        sink.writeSoundAt(frame, sound);
        if (keptInputs) keptInputs->writeSoundAt(frame, sound);
    };
    output.warn = [&](const std::string& warning) {
        if (options.quiet) return;
        progress.clear();
        printLine("warning: " + warning);
    };
    std::int64_t frames = convertFrames(options, plan, output);
    progress.clear();
    if (frames == 0) throw Failure{options.input + " has no frames to convert" + startText(options)};
    takePendingStopSignal();
    if (keptInputs) {
        keptInputs->commit();
        keptFolder.keep();
    }
    sink.commit();
    if (!options.quiet) lines.write(summary(options, plan, frames, sink.bytes()));
    if (options.stats) lines.write(stats.summary() + " (" + coderName(options.coder) + " coder)");
    if (options.stats && options.coder != CoderKind::greedy) lines.write(countsText(counts));
    if (lines.error())
        throw Failure{std::string("cannot write to standard output: ") + std::strerror(lines.error()) + "; " +
                      options.output + " is written whole"};
    return 0;
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    }
    return "a signal";
}

}  // namespace

}  // namespace tarvmake

int main(int argc, char** argv)
{
    using namespace tarvmake;
    openClosedStandardDescriptors();
    CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* text = std::get_if<ShowText>(&line)) {
        std::cout << text->text;
        return 0;
    }
    if (auto* error = std::get_if<UsageError>(&line)) {
        printLine(error->message + " (see tarvmake --help)");
        return 2;
    }
    const Options& options = std::get<Options>(line);
    watchStopSignals();
    try {
        return convert(options);
    } catch (const Failure& failure) {
        printLine(failure.message);
        return 1;
    } catch (const Stopped& stopped) {
        printLine(std::string("interrupted by ") + signalName(stopped.signal) + "; " + options.output +
                  " was not written");
        return 128 + stopped.signal;
    } catch (const std::exception& error) {  // memory, say, that cannot be had
        printLine(std::string("cannot go on: ") + error.what() + "; " + options.output + " was not written");
        return 1;
    }
}
