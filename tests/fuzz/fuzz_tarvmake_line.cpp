// Any bytes as tarvmake's command line, the words split at each zero byte,
// and the whole as one time: every run the parser accepts holds values in
// their ranges, and the times it reads give frame counts and ffmpeg's text
// back without overflow.

#include "tarvmake/ffmpeg_commands.h"
#include "tarvmake/options.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tarvmake;

namespace {

void checkTime(double seconds, int fps)
{
    if (!std::isfinite(seconds) || seconds < 0) std::abort();
    std::int64_t frames = framesFor(seconds, fps);
    if (frames < 0 || frames > mostFrames) std::abort();
    // ffmpeg gets the time as text, to the microsecond; it must read back as
    // the same time, within that rounding and the few last bits of a double.
    std::optional<double> again = parseTime(secondsText(seconds));
    if (!again || std::fabs(*again - seconds) > 5e-7 + seconds * 1e-15) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (std::optional<double> seconds = parseTime(text)) checkTime(*seconds, 25);

    std::vector<std::string> arguments;
    for (std::size_t start = 0, end; start <= text.size(); start = end + 1) {
        end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        arguments.push_back(text.substr(start, end - start));
    }
    CommandLine line = parseCommandLine(arguments);
    const Options* options = std::get_if<Options>(&line);
    if (!options) return 0;
    const Options& o = *options;
    if (o.fps < 1 || o.fps > 60 || o.height < 1 || o.height > 216 || o.rate < 110 || o.rate > 32767 ||
        (o.channels != 1 && o.channels != 2) || samplesPerFrame(o) < 2)
        std::abort();
    if (o.start) checkTime(*o.start, o.fps);
    if (o.duration) {
        if (*o.duration <= 0) std::abort();
        checkTime(*o.duration, o.fps);
    }
    rateWarnings(o);
    return 0;
}
