// The HAM6 coders on 320 x 200 pictures: PSNR and SSIM of what each shows
// against the 8-bit source, and how many frames each codes a second on one
// thread and on all. bench/quality makes the pictures and runs it.
//
//   quality_bench [--seconds S] [--threads N] PICTURE.rgb ...
//
// Each picture is raw rgb24, 320 x 200. The coders: greedy as the
// converters code (the source's top five bits, with and without the
// checkerboard dither), pixel, optimal, and the explicit 4096-state pass on
// unscaled errors ("exact", quality only), which says what the optimal
// coder's 16-bit scaled errors cost.

#include "encoder/explicit_ham_pass.h"
#include "encoder/row_coder.h"
#include "format/tarvex_decoder.h"
#include "platform/usable_cores.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int pictureRows = 200;
constexpr int rgbPictureBytes = 3 * rowPixels * pictureRows;

struct Picture {
    std::string name;
    std::vector<std::uint8_t> rgb;  // rgb24, top row first
};

// What a coder shows, as 8-bit rgb24 (each 4-bit value v as 17 v).
using Shown = std::vector<std::uint8_t>;

struct Coder {
    const char* name;
    CoderKind kind;
    bool dither;
};

const Coder coders[] = {
    {"greedy+dither", CoderKind::greedy, true},
    {"greedy", CoderKind::greedy, false},
    {"pixel", CoderKind::pixel, false},
    {"optimal", CoderKind::optimal, false},
};

void putShown(const Rgb4* row, std::uint8_t* out)
{
    for (int x = 0; x < rowPixels; ++x) {
        out[3 * x] = static_cast<std::uint8_t>(17 * row[x].red);
        out[3 * x + 1] = static_cast<std::uint8_t>(17 * row[x].green);
        out[3 * x + 2] = static_cast<std::uint8_t>(17 * row[x].blue);
    }
}

void codePicture(RowCoder& coder, const Picture& picture, Shown* shown)
{
    SourceRow row;
    CodeRow codes;
    ShownRow shownRow;
    for (int y = 0; y < pictureRows; ++y) {
        sourceRowFromRgb24(&picture.rgb[3 * rowPixels * y], row);
        coder.codeRow(row, y, codes, shownRow);
        if (shown) putShown(shownRow.pixel, &(*shown)[3 * rowPixels * y]);
    }
}

// The explicit pass on plain squared errors, its rows shared among threads.
Shown exactOptimum(const Picture& picture, int threads)
{
    Shown shown(rgbPictureBytes);
    std::atomic<int> next{0};
    auto work = [&] {
        std::vector<WidePixelErrors> errors(rowPixels);
        CodeRow codes;
        for (int y; (y = next++) < pictureRows;) {
            const std::uint8_t* source = &picture.rgb[3 * rowPixels * y];
            for (int x = 0; x < rowPixels; ++x)
                for (int c = 0; c < 3; ++c)
                    for (int v = 0; v < 16; ++v)
                        errors[x].component[c][v] = exactComponentError(SourceDepth::eightBits, source[3 * x + c], v);
            explicitBestRow(errors.data(), rowPixels, codes.code);
            ColourRow row;
            decodeHamRow(codes, row);
            putShown(row.pixel, &shown[3 * rowPixels * y]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& thread : pool) thread.join();
    return shown;
}

double psnr(const Picture& picture, const Shown& shown)
{
    double sum = 0;
    for (int i = 0; i < rgbPictureBytes; ++i) {
        double d = static_cast<double>(picture.rgb[i]) - shown[i];
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / rgbPictureBytes));
}

// Mean SSIM of the luma (BT.601 weights) over 11 x 11 Gaussian windows
// (sigma 1.5), the windows that fit inside the picture.
double ssim(const Picture& picture, const Shown& shown)
{
    auto luma = [](const std::uint8_t* rgb) {
        std::vector<double> y(rowPixels * pictureRows);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = 0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2];
        return y;
    };
    std::vector<double> a = luma(picture.rgb.data()), b = luma(shown.data());
    double weights[11], total = 0;
    for (int i = 0; i < 11; ++i) total += weights[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
    for (double& w : weights) w /= total;
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    double sum = 0;
    int count = 0;
    for (int y = 0; y + 11 <= pictureRows; ++y) {
        for (int x = 0; x + 11 <= rowPixels; ++x) {
            double ma = 0, mb = 0, aa = 0, bb = 0, ab = 0;
            for (int j = 0; j < 11; ++j)
                for (int i = 0; i < 11; ++i) {
                    double w = weights[i] * weights[j], pa = a[(y + j) * rowPixels + x + i], pb = b[(y + j) * rowPixels + x + i];
                    ma += w * pa, mb += w * pb, aa += w * pa * pa, bb += w * pb * pb, ab += w * pa * pb;
                }
            double va = aa - ma * ma, vb = bb - mb * mb, cov = ab - ma * mb;
            sum += (2 * ma * mb + c1) * (2 * cov + c2) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++count;
        }
    }
    return sum / count;
}

// Frames a second of one coder over the pictures in turn, on `threads`
// threads each coding whole frames with its own coder.
double framesPerSecond(const Coder& coder, const std::vector<Picture>& pictures, int threads, double seconds)
{
    std::atomic<bool> stop{false};
    std::atomic<long> frames{0};
    auto work = [&](int first) {
        RowCoder rowCoder(coder.kind, coder.dither);
        long done = 0;
        for (std::size_t i = first; !stop; ++i, ++done) codePicture(rowCoder, pictures[i % pictures.size()], nullptr);
        frames += done;
    };
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& thread : pool) thread.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames / elapsed;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: quality_bench [--seconds S] [--threads N] PICTURE.rgb ...\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 2;
    int threads = usableCores();
    std::vector<Picture> pictures;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--seconds" || arg == "--threads") {
            if (i + 1 == argc) usage();
            double value = std::atof(argv[++i]);
            if (value <= 0) usage();
            if (arg == "--seconds") seconds = value;
            else threads = static_cast<int>(value);
            continue;
        }
        std::ifstream file(arg, std::ios::binary);
        std::string name = arg.substr(arg.find_last_of('/') + 1);
        Picture picture{name.substr(0, name.find('.')), {std::istreambuf_iterator<char>(file), {}}};
        if (picture.rgb.size() != rgbPictureBytes) {
            std::fprintf(stderr, "quality_bench: %s: not %d bytes of 320 x 200 rgb24\n", arg.c_str(), rgbPictureBytes);
            return 1;
        }
        pictures.push_back(std::move(picture));
    }
    if (pictures.empty()) usage();

    std::printf("%-14s %9s %7s ", "coder", "PSNR dB", "SSIM");
    for (const Picture& p : pictures) std::printf(" %12.12s", p.name.c_str());
    std::printf("   (PSNR of each picture)\n");
    auto report = [&](const char* name, auto&& shownOf) {
        double psnrSum = 0, ssimSum = 0;
        std::vector<double> each;
        for (const Picture& p : pictures) {
            Shown shown = shownOf(p);
            each.push_back(psnr(p, shown));
            psnrSum += each.back();
            ssimSum += ssim(p, shown);
        }
        double n = static_cast<double>(pictures.size());
        std::printf("%-14s %9.2f %7.4f ", name, psnrSum / n, ssimSum / n);
        for (double v : each) std::printf(" %12.2f", v);
        std::printf("\n");
        return psnrSum / n;
    };
    double mean[4];
    for (int c = 0; c < 4; ++c) {
        mean[c] = report(coders[c].name, [&](const Picture& p) {
            RowCoder coder(coders[c].kind, coders[c].dither);
            Shown shown(rgbPictureBytes);
            codePicture(coder, p, &shown);
            return shown;
        });
    }
    double exact = report("exact", [&](const Picture& p) { return exactOptimum(p, threads); });
    std::printf("pixel - greedy+dither:    %+.2f dB  (target at least +2.5)\n", mean[2] - mean[0]);
    std::printf("optimal - greedy+dither:  %+.2f dB  (target at least +3.5)\n", mean[3] - mean[0]);
    std::printf("exact - optimal:          %+.3f dB  (target at most 0.05)\n", exact - mean[3]);

    std::printf("\n%-14s %12s %12s   (%d threads)\n", "coder", "frames/s", "all cores", threads);
    for (const Coder& coder : coders)
        std::printf("%-14s %12.1f %12.1f\n", coder.name, framesPerSecond(coder, pictures, 1, seconds),
                    framesPerSecond(coder, pictures, threads, seconds));
    std::printf("optimal on one thread: target at least 25 frames/s (kernel: %s)\n",
                fastestKernel() == OptimalKernel::avx2 ? "avx2" : "portable");
}
