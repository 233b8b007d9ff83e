#include "progress.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr auto drawInterval = std::chrono::milliseconds(250);

std::string minutesAndSeconds(double seconds)
{
    auto whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

void putText(const std::string& text) { [[maybe_unused]] ssize_t n = write(2, text.data(), text.size()); }

}  // namespace

Progress::Progress(std::optional<std::int64_t> total, bool shown)
    : total_(total), shown_(shown), start_(Clock::now()), nextDraw_(start_)
{
}

void Progress::frameDone()
{
    ++done_;
    if (!shown_) return;
    Clock::time_point now = Clock::now();
    if (now < nextDraw_) return;
    nextDraw_ = now + drawInterval;
    double seconds = std::chrono::duration<double>(now - start_).count();
    double rate = done_ / seconds;
    std::string line = "\rtarvmake: " + std::to_string(done_);
    if (total_ && *total_ >= done_) {
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, " of %lld frames (%d %%), %.0f fps, ", static_cast<long long>(*total_),
                      static_cast<int>(100 * done_ / *total_), rate);
        line += numbers + minutesAndSeconds((*total_ - done_) / rate) + " left";
    } else {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, " frames, %.0f fps", rate);
        line += numbers;
    }
    putText(line + "\033[K");
    drawn_ = true;
}

void Progress::clear()
{
    if (drawn_) putText("\r\033[K");
    drawn_ = false;
}
