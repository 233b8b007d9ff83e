#pragma once
// The host's monotonic clock, which no change of the wall clock moves; safe
// to read in a signal handler.

#include <cstdint>
#include <ctime>

inline std::int64_t monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

inline std::int64_t monotonicMs() { return monotonicNs() / 1'000'000; }
