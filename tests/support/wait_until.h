#pragma once
// The one way the tests wait: on a condition that shows the event, checked
// every few milliseconds, with a limit only for a program that hangs.

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// True once the condition holds; false when the limit has passed first.
inline bool waitUntil(const std::function<bool()>& condition, int secondsLimit = 30)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(secondsLimit);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace testsupport
