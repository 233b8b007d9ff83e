#pragma once
// The progress line on a terminal: frames done of the total, percent,
// frames per second and, once a few seconds have gone, the time left,
// drawn over itself a few times a second and taken away at the end.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tarvmake {

class Progress {
public:
    Progress(std::optional<std::int64_t> total, bool shown);
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void frameDone();
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    std::optional<std::int64_t> total_;
    bool shown_;
    bool drawn_ = false;
    std::int64_t done_ = 0;
    Clock::time_point start_, nextDraw_;
};

}  // namespace tarvmake
