#include "support/x_display.h"

#include "support/program_run.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

// Xvfb writes the display number it took, and a line end, to this descriptor.
static constexpr int displayFd = 9;

// What Xvfb writes to the descriptor until its line end (after at most 30 s).
static std::string readDisplayNumber(int fd)
{
    std::string number;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 100) != 1) continue;
        char c;
        if (read(fd, &c, 1) != 1) return "";
        if (c == '\n') return number;
        number += c;
    }
    return "";
}

XvfbDisplay::XvfbDisplay() : XvfbDisplay(std::vector<std::string>{}) {}

XvfbDisplay::XvfbDisplay(const std::vector<std::string>& moreArguments)
{
    std::string xvfb = findProgram("Xvfb");
    int ends[2];
    if (xvfb.empty() || pipe2(ends, O_CLOEXEC) != 0) return;
    int writeEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, displayFd + 1);
    close(ends[1]);
    ChildFiles files;
    files.moreFds = {{writeEnd, displayFd}};
    std::vector<std::string> arguments = {"-displayfd", std::to_string(displayFd), "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp"};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    server_ = startProgram(xvfb, arguments, files);
    close(writeEnd);
    std::string number = readDisplayNumber(ends[0]);
    close(ends[0]);
    if (number.empty()) return;
    const char* previous = std::getenv("DISPLAY");
    hadDisplay_ = previous != nullptr;
    if (previous) previousDisplay_ = previous;
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay()
{
    if (ready()) {
        if (hadDisplay_)
            setenv("DISPLAY", previousDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    // Ended as asked, Xvfb removes its lock file and socket.
    server_.signal(SIGTERM);
    server_.waitForExit(10);
}

std::string missingWindowTools()
{
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"})
        if (findProgram(tool).empty()) missing += std::string(missing.empty() ? "" : " ") + tool;
    return missing;
}

}  // namespace testsupport
