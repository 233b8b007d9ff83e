#include "tarvplay/progress_bar.h"

#include <unistd.h>

namespace tarvplay {

static constexpr int barWidth = 40;

ProgressBar startProgress(std::FILE* out, const char* label, std::int64_t total)
{
    bool drawn = total >= progressBarLeast && isatty(fileno(out)) == 1;
    ProgressBar bar{drawn ? out : nullptr, label, total, -1};
    showProgress(bar, 0);
    return bar;
}

void showProgress(ProgressBar& bar, std::int64_t done)
{
    if (!bar.terminal) return;
    auto percent = static_cast<int>(100 * done / bar.total);
    if (percent == bar.percentShown) return;
    bar.percentShown = percent;
    char filled[barWidth + 1];
    int marks = percent * barWidth / 100;
    for (int i = 0; i < barWidth; ++i) filled[i] = i < marks ? '#' : '.';
    filled[barWidth] = '\0';
    std::fprintf(bar.terminal, "\r%s [%s] %3d%% (%lld/%lld)", bar.label, filled, percent,
                 static_cast<long long>(done), static_cast<long long>(bar.total));
    std::fflush(bar.terminal);
}

void endProgress(ProgressBar& bar)
{
    if (!bar.terminal) return;
    std::fputs("\r\033[K", bar.terminal);  // back to the line's start, the line erased
    std::fflush(bar.terminal);
    bar.terminal = nullptr;
}

}  // namespace tarvplay
