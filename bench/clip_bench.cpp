// The cost-driven coders on moving clips, frame after frame as tarvmake
// codes them: per coder and option the mean PSNR, the mean blurred PSNR
// (Gaussian, sigma 1 pixel) and the flicker (tools/tarvmake/picture_stats.h)
// of each clip. bench/quality makes the clips and runs it.
//
//   clip_bench CLIP.rgb ...                 every coder and option on each clip
//   clip_bench --measure CLIP.rgb SHOWN.rgb  the figures of a clip coded elsewhere
//
// A clip is raw rgb24, 320 x 200, any number of frames.

#include "encoder/row_coder.h"
#include "tarvmake/picture_stats.h"

#include "format/tarvex_decoder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace tarvmake;

namespace {

constexpr int clipRows = 200;
constexpr std::size_t frameBytes = 3 * rowPixels * clipRows;

struct Clip {
    std::string name;
    std::vector<std::uint8_t> rgb;
    std::size_t frames() const { return rgb.size() / frameBytes; }
};

struct Way {
    const char* name;
    CoderKind kind;
    double steady, diffuse;
};

const Way ways[] = {
    {"greedy", CoderKind::greedy, 0, 0},
    {"pixel --steady 0", CoderKind::pixel, 0, 0},
    {"pixel", CoderKind::pixel, 0.1, 0},
    {"optimal --steady 0", CoderKind::optimal, 0, 0},
    {"optimal", CoderKind::optimal, 0.1, 0},
    {"optimal --steady 0.2", CoderKind::optimal, 0.2, 0},
    {"optimal --steady 0.3", CoderKind::optimal, 0.3, 0},
    {"optimal --diffuse", CoderKind::optimal, 0.3, 0.5},
    {"optimal --diffuse --steady 0", CoderKind::optimal, 0, 0.5},
};

struct Figures {
    double psnr, blurred, flicker;
};

// What the display shows of every frame coded one way, frame after frame.
std::vector<std::uint8_t> codeClip(const Way& way, const Clip& clip)
{
    CoderSettings settings;
    settings.steady = way.steady;
    settings.diffuse = way.diffuse;
    settings.area.height = clipRows;
    RowCoder coder(way.kind, settings);
    std::vector<std::uint8_t> shown(clip.rgb.size());
    std::vector<ShownRow> rows(clipRows), rowsBefore(clipRows);
    for (std::size_t f = 0; f < clip.frames(); ++f) {
        for (int y = 0; y < clipRows; ++y) {
            std::size_t at = f * frameBytes + 3 * rowPixels * static_cast<std::size_t>(y);
            SourceRow row, rowBefore;
            sourceRowFromRgb24(&clip.rgb[at], row);
            if (f > 0) sourceRowFromRgb24(&clip.rgb[at - frameBytes], rowBefore);
            RowBefore before{rowBefore, rowsBefore[y].pixel};
            CodeRow codes;
            coder.codeRow(row, y, codes, rows[y], f > 0 ? &before : nullptr);
            for (int x = 0; x < rowPixels; ++x) {
                shown[at + 3 * x] = displayLevel(rows[y].pixel[x].red);
                shown[at + 3 * x + 1] = displayLevel(rows[y].pixel[x].green);
                shown[at + 3 * x + 2] = displayLevel(rows[y].pixel[x].blue);
            }
        }
        std::swap(rows, rowsBefore);
    }
    return shown;
}

Figures measure(const Clip& clip, const std::vector<std::uint8_t>& shown)
{
    BlurredError blurred(clipRows);
    FlickerCount flicker(clipRows);
    PsnrMean plainMean, blurredMean;
    for (std::size_t f = 0; f < clip.frames(); ++f) {
        const std::uint8_t *s = &shown[f * frameBytes], *rgb = &clip.rgb[f * frameBytes];
        plainMean.add(framePsnr(squaredError(s, rgb, clipRows), clipRows));
        blurredMean.add(framePsnr(blurred.of(s, rgb), clipRows));
        flicker.add(s, rgb);
    }
    return {plainMean.mean().value_or(99), blurredMean.mean().value_or(99), flicker.percent().value_or(0)};
}

bool readClip(const std::string& path, Clip& clip)
{
    std::ifstream file(path, std::ios::binary);
    std::string name = path.substr(path.find_last_of('/') + 1);
    clip = Clip{name.substr(0, name.find('.')), {std::istreambuf_iterator<char>(file), {}}};
    if (clip.rgb.empty() || clip.rgb.size() % frameBytes != 0) {
        std::fprintf(stderr, "clip_bench: %s: not whole frames of 320 x 200 rgb24\n", path.c_str());
        return false;
    }
    return true;
}

void printFigures(const Figures& f) { std::printf("  %6.2f %6.2f %6.3f", f.psnr, f.blurred, f.flicker); }

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "--measure") {
        Clip clip, shown;
        if (!readClip(arguments[1], clip) || !readClip(arguments[2], shown)) return 1;
        if (clip.rgb.size() != shown.rgb.size()) {
            std::fprintf(stderr, "clip_bench: %s and %s differ in length\n", arguments[1].c_str(), arguments[2].c_str());
            return 1;
        }
        Figures f = measure(clip, shown.rgb);
        std::printf("%s: PSNR %.2f dB, blurred %.2f dB, flicker %.3f %%\n", clip.name.c_str(), f.psnr, f.blurred, f.flicker);
        return 0;
    }
    if (arguments.empty() || arguments[0].rfind("--", 0) == 0) {
        std::fprintf(stderr, "usage: clip_bench CLIP.rgb ... | clip_bench --measure CLIP.rgb SHOWN.rgb\n");
        return 2;
    }
    std::vector<Clip> clips(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (!readClip(arguments[i], clips[i])) return 1;

    // Every way on every clip, each on a thread of its own.
    constexpr std::size_t wayCount = std::size(ways);
    std::vector<Figures> figures(wayCount * clips.size());
    std::vector<std::thread> pool;
    for (std::size_t w = 0; w < wayCount; ++w)
        for (std::size_t c = 0; c < clips.size(); ++c)
            pool.emplace_back([&, w, c] { figures[w * clips.size() + c] = measure(clips[c], codeClip(ways[w], clips[c])); });
    for (std::thread& thread : pool) thread.join();

    std::printf("%-29s", "PSNR dB, blurred dB, flicker %");
    for (const Clip& clip : clips) std::printf("  %-20.20s", clip.name.c_str());
    std::printf("  %-20s\n", "mean");
    std::vector<Figures> means(wayCount);
    for (std::size_t w = 0; w < wayCount; ++w) {
        std::printf("%-29s", ways[w].name);
        Figures& mean = means[w];
        mean = {0, 0, 0};
        for (std::size_t c = 0; c < clips.size(); ++c) {
            const Figures& f = figures[w * clips.size() + c];
            printFigures(f);
            mean.psnr += f.psnr / static_cast<double>(clips.size());
            mean.blurred += f.blurred / static_cast<double>(clips.size());
            mean.flicker += f.flicker / static_cast<double>(clips.size());
        }
        printFigures(mean);
        std::printf("\n");
    }
    const Figures &plain = means[3], &steady = means[4], &diffused = means[7];
    std::printf("optimal against --steady 0: PSNR %+.2f dB, blurred %+.2f dB, flicker x%.2f\n", steady.psnr - plain.psnr,
                steady.blurred - plain.blurred, steady.flicker / plain.flicker);
    std::printf("--diffuse against optimal:  PSNR %+.2f dB, blurred %+.2f dB, flicker x%.2f\n", diffused.psnr - steady.psnr,
                diffused.blurred - steady.blurred, diffused.flicker / steady.flicker);
}
