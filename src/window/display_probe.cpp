#include "window/display_probe.h"

#include "platform/monotonic_clock.h"
#include "platform/stop_signals.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr char cookieName[] = "MIT-MAGIC-COOKIE-1";
constexpr std::uint16_t familyInternet = 0, familyLocal = 256, familyWild = 65535;

// Where the display is, as the authority file names it.
struct DisplayPlace {
    bool local = false;             // the local socket, or this host by TCP
    std::string internetAddress;    // the 4 bytes of a TCP display's address
    std::string number;
};

std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string authorityPath()
{
    if (const char* path = std::getenv("XAUTHORITY")) return path;
    const char* home = std::getenv("HOME");
    return home ? std::string(home) + "/.Xauthority" : std::string();
}

std::string fileText(const std::string& path)
{
    std::string text;
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file) return text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
    return text;
}

// The cookie that the authority file holds for the display, as an X
// library finds it: the first entry of its number (or of any number) for
// its address, or for every address; "" when there is none.
std::string cookieFor(const DisplayPlace& place)
{
    std::string text = fileText(authorityPath()), host = hostName();
    std::size_t at = 0;
    auto word = [&](std::uint16_t& value) {
        if (text.size() - at < 2) return false;
        value = static_cast<std::uint16_t>(static_cast<unsigned char>(text[at]) << 8 | static_cast<unsigned char>(text[at + 1]));
        at += 2;
        return true;
    };
    auto counted = [&](std::string& value) {
        std::uint16_t size;
        if (!word(size) || text.size() - at < size) return false;
        value = text.substr(at, size);
        at += size;
        return true;
    };
    std::uint16_t family;
    std::string address, number, name, data;
    while (word(family) && counted(address) && counted(number) && counted(name) && counted(data)) {
        bool here = family == familyWild || (family == familyLocal && place.local && address == host) ||
                    (family == familyInternet && !place.internetAddress.empty() && address == place.internetAddress);
        if (here && (number.empty() || number == place.number) && name == cookieName) return data;
    }
    return "";
}

// The connection set-up of the X protocol 11.0, little-endian, with the
// display's cookie when there is one: a server that refuses a connection
// closes it, and when it was the only client the server resets, which
// keeps the next client waiting.
std::string setupRequest(const std::string& cookie)
{
    std::string request = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (cookie.empty()) return request;
    auto padded = [](std::string bytes) { return bytes.append((4 - bytes.size() % 4) % 4, '\0'); };
    request[6] = static_cast<char>(sizeof cookieName - 1);
    request[8] = static_cast<char>(cookie.size() & 0xff);
    request[9] = static_cast<char>(cookie.size() >> 8);
    return request + padded(cookieName) + padded(cookie);
}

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
int connectToDisplay(const std::string& display, DisplayPlace& place)
{
    std::size_t colon = display.rfind(':');
    if (colon == std::string::npos || display.find('/') != std::string::npos) return -1;
    std::string host = display.substr(0, colon);
    int number = std::atoi(display.c_str() + colon + 1);
    place.number = std::to_string(number);
    if (host.empty() || host == "unix") {
        place.local = true;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", number);
        return startConnecting(AF_UNIX, &address, sizeof address);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return -1;
    place.local = ntohl(address.sin_addr.s_addr) >> 24 == 127;  // the X library asks with this host's cookie
    place.internetAddress.assign(reinterpret_cast<const char*>(&address.sin_addr), 4);
    return startConnecting(AF_INET, &address, sizeof address);
}

// Waits for the events until the deadline; false at the deadline or a stop signal.
bool waitFor(int fd, short events, std::int64_t deadline)
{
    pollfd waiting{fd, events, 0};
    for (;;) {
        std::int64_t left = deadline - monotonicMs();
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
    DisplayPlace place;
    int fd = connectToDisplay(display, place);
    // A display that cannot even be reached fails the window's set-up at once.
    if (fd < 0) return DisplayAnswer{true, -1};
    std::string request = setupRequest(cookieFor(place));
    std::int64_t deadline = monotonicMs() + answerWaitMs;
    bool answered = waitFor(fd, POLLOUT, deadline) &&
                    send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
                    waitFor(fd, POLLIN, deadline);
    return DisplayAnswer{answered, fd};
}
