#include "platform/display_probe.h"

#include "platform/stop_signals.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int answerWaitMs = 3000;

// The connection set-up of the X protocol 11.0, little-endian, without
// authorisation: any server answers it, if only to refuse.
constexpr std::uint8_t setupRequest[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

int startConnecting(int family, const void* address, socklen_t size)
{
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && connect(fd, static_cast<const sockaddr*>(address), size) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket on its way to the display of DISPLAY ("[host]:number[.screen]"):
// the local socket for no host or "unix", TCP for a numeric address; -1
// when the display is none of these.
int connectToDisplay(const std::string& display)
{
    std::size_t colon = display.rfind(':');
    if (colon == std::string::npos || display.find('/') != std::string::npos) return -1;
    std::string host = display.substr(0, colon);
    int number = std::atoi(display.c_str() + colon + 1);
    if (host.empty() || host == "unix") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
        return startConnecting(AF_UNIX, &address, sizeof address);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return -1;
    return startConnecting(AF_INET, &address, sizeof address);
}

std::int64_t nowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Waits for the events until the deadline; false at the deadline or a stop signal.
bool waitFor(int fd, short events, std::int64_t deadline)
{
    pollfd waiting{fd, events, 0};
    for (;;) {
        std::int64_t left = deadline - nowMs();
        if (left <= 0 || stopSignalReceived()) return false;
        int ready = poll(&waiting, 1, static_cast<int>(left));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace

DisplayAnswer::DisplayAnswer(DisplayAnswer&& other) noexcept
    : answered(other.answered), connection(std::exchange(other.connection, -1))
{
}

DisplayAnswer::~DisplayAnswer()
{
    if (connection >= 0) close(connection);
}

DisplayAnswer askDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || std::getenv("WAYLAND_DISPLAY")) return DisplayAnswer{true, -1};
    int fd = connectToDisplay(display);
    // A display that cannot even be reached fails SDL's set-up at once.
    if (fd < 0) return DisplayAnswer{true, -1};
    std::int64_t deadline = nowMs() + answerWaitMs;
    bool answered = waitFor(fd, POLLOUT, deadline) &&
                    send(fd, setupRequest, sizeof setupRequest, MSG_NOSIGNAL) == sizeof setupRequest &&
                    waitFor(fd, POLLIN, deadline);
    return DisplayAnswer{answered, fd};
}
