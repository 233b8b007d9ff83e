#include "tarvmake/progress.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace tarvmake {

namespace {

constexpr auto drawInterval = std::chrono::milliseconds(250);
// The rate of the first frames, before every coding thread is busy, says
// little about the rest: the time left waits for a few seconds of it.
constexpr auto estimateAfter = std::chrono::seconds(3);

// Straight to the terminal, past the buffered streams, and without allocating.
void putText(const char* text, std::size_t n) { [[maybe_unused]] ssize_t written = write(2, text, n); }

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
    double rate = done_ / std::max(1e-3, std::chrono::duration<double>(now - start_).count());
    char line[160];
    int n;
    if (total_ && *total_ >= done_) {
        n = std::snprintf(line, sizeof line, "\rtarvmake: %lld of %lld frames (%d %%), %.0f fps",
                          static_cast<long long>(done_), static_cast<long long>(*total_),
                          static_cast<int>(100 * done_ / *total_), rate);
        if (now - start_ >= estimateAfter) {
            auto left = static_cast<long>((*total_ - done_) / rate + 0.5);
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ", %ld:%02ld left", left / 60,
                               left % 60);
        }
    } else {
        n = std::snprintf(line, sizeof line, "\rtarvmake: %lld frames, %.0f fps", static_cast<long long>(done_), rate);
    }
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\033[K");
    putText(line, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
    drawn_ = true;
}

void Progress::clear()
{
    if (drawn_) putText("\r\033[K", 4);
    drawn_ = false;
}

}  // namespace tarvmake
