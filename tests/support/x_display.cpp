#include "support/x_display.h"

#include "support/program_run.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Xvfb writes the display number it took, and a line end, to this descriptor.
static constexpr int displayFd = 9;

// What the server writes to the descriptor until its line end (after at most 30 s).
static std::string readReportLine(int fd)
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

// Starts the server with the write end of a pipe as its descriptor 9;
// the read end, or -1 when there is no pipe.
static int startReporting(const std::string& program, const std::vector<std::string>& arguments,
                          ChildProcess& server)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    int writeEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, displayFd + 1);
    close(ends[1]);
    ChildFiles files;
    files.moreFds = {{writeEnd, displayFd}};
    server = startProgram(program, arguments, files);
    close(writeEnd);
    return ends[0];
}

XvfbDisplay::XvfbDisplay() : XvfbDisplay(std::vector<std::string>{}) {}

XvfbDisplay::XvfbDisplay(const std::vector<std::string>& moreArguments)
{
    std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) return;
    std::vector<std::string> arguments = {"-displayfd", std::to_string(displayFd), "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp"};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    int reports = startReporting(xvfb, arguments, server_);
    std::string number = reports >= 0 ? readReportLine(reports) : "";
    if (reports >= 0) close(reports);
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

FakeXServer::FakeXServer(const std::string& program, const std::string& mode, const std::string& place)
{
    reports_ = startReporting(program, {mode, place}, server_);
    if (reports_ >= 0) name_ = readReportLine(reports_);
}

FakeXServer::~FakeXServer()
{
    server_.signal(SIGTERM);  // it removes its socket
    server_.waitForExit(10);
    if (reports_ >= 0) close(reports_);
}

bool FakeXServer::waitForClient() { return readReportLine(reports_) == "accepted"; }

std::string missingWindowTools()
{
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"})
        if (findProgram(tool).empty()) missing += std::string(missing.empty() ? "" : " ") + tool;
    return missing;
}
