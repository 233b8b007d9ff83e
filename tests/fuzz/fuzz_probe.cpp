// Any bytes as ffprobe's compact output: what tarvmake reads of it holds a
// usable aspect, length and start, and the picture's placement in the
// frame, for a height and fit taken from the first byte, has a size ffmpeg
// can scale to.

#include "tarvmake/ffmpeg_commands.h"
#include "tarvmake/geometry.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace tarvmake;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    int height = 1 + data[0] % 216;
    Fit fit = data[0] & 0x80 ? Fit::crop : Fit::letterbox;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (std::optional<double> pixelAspect : {std::optional<double>{}, std::optional<double>{0.75}}) {
        ProbedMovie movie = parseProbe(text, pixelAspect);
        if (movie.duration && !(std::isfinite(*movie.duration) && *movie.duration > 0)) std::abort();
        if (!std::isfinite(movie.startTime)) std::abort();
        if (!movie.hasVideo) continue;
        if (!(std::isfinite(movie.displayAspect) && movie.displayAspect > 0)) std::abort();
        for (Aspect aspect : {Aspect::ntsc, Aspect::pal, Aspect::square}) {
            Placement p = placePicture(movie.displayAspect, height, fit, aspect);
            if (p.scaledWidth < 1 || p.scaledHeight < 1 || p.scaledWidth > 8 * frameWidth || p.scaledHeight > 8 * frameWidth)
                std::abort();
            if (fit == Fit::letterbox && (p.left < 0 || p.top < 0 || p.scaledWidth > frameWidth || p.scaledHeight > height))
                std::abort();
        }
    }
    return 0;
}
