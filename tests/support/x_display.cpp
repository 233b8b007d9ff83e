#include "support/x_display.h"

#include "support/program_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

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

// Removes a local socket that no server listens on.
static void removeStaleSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    path.copy(address.sun_path, path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED)
        unlink(path.c_str());
    close(fd);
}

XvfbDisplay::XvfbDisplay() : XvfbDisplay(std::vector<std::string>{}) {}

XvfbDisplay::XvfbDisplay(const std::vector<std::string>& moreArguments)
{
    std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) return;
    // -noreset, as a desktop's server: one that resets when its last client
    // leaves refuses the clients that come during the reset, such as a window
    // manager starting while a tool's query ends.
    std::vector<std::string> arguments = {"-displayfd", std::to_string(displayFd), "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp", "-noreset"};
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
    // Ended as asked, Xvfb removes its socket; the socket of one that a
    // test killed goes here, unless another server has taken the name since.
    server_.signal(SIGTERM);
    server_.waitForExit(10);
    if (ready()) removeStaleSocket("/tmp/.X11-unix/X" + name_.substr(1));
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

}  // namespace testsupport
