#pragma once
// A progress bar for long exports, drawn on standard error while it is a
// terminal, on one line that is cleared again at the end.

#include <cstdint>
#include <cstdio>

namespace tarvplay {

struct ProgressBar {
    std::FILE* terminal;  // null: nothing is drawn
    const char* label;
    std::int64_t total;
    int percentShown;
};

// Exports this short are done before a bar could be read.
inline constexpr std::int64_t progressBarLeast = 50;

ProgressBar startProgress(std::FILE* out, const char* label, std::int64_t total);
void showProgress(ProgressBar& bar, std::int64_t done);
void endProgress(ProgressBar& bar);

}  // namespace tarvplay
