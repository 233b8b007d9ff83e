// An X server that takes connections and then fails its clients in one
// way: it stays silent, sends one byte, one zero byte, 4 KB of garbage, a
// set-up header whose length says 256 KB and then nothing, a refusal, or
// closes at once.
//
//   fake_x_server MODE PLACE
//
// PLACE is where it listens: "socket" (the local socket /tmp/.X11-unix/XN),
// "abstract" (the abstract socket of that name only) or "tcp" (port 6000 + N
// of 127.0.0.1, named as localhost). It takes the first N from 100 whose
// lock file /tmp/.XN-lock it can make, as X servers do, so that no other
// server takes the same number in another place; it writes the DISPLAY
// that names it, and a line end, to descriptor 9, then "accepted" and a
// line end for each client. It runs until a signal ends it, and removes its
// lock file and socket then.

#include <arpa/inet.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int reportFd = 9;
char socketPath[108];
char lockPath[32];

void removeFiles()
{
    if (socketPath[0]) unlink(socketPath);
    if (lockPath[0]) unlink(lockPath);
}

void removeFilesAndEnd(int)
{
    removeFiles();
    _exit(0);
}

// The lock file of display number n, holding this process's number as an
// X server writes it; false when another server has it.
bool lockDisplay(int n)
{
    std::snprintf(lockPath, sizeof lockPath, "/tmp/.X%d-lock", n);
    int fd = open(lockPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) {
        lockPath[0] = '\0';
        return false;
    }
    char pid[16];
    int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
    bool written = write(fd, pid, static_cast<std::size_t>(length)) == length;
    close(fd);
    return written;
}

void report(const std::string& line)
{
    std::string text = line + "\n";
    if (write(reportFd, text.data(), text.size()) < 0) _exit(1);
}

// A listening socket at the place of display number n, or -1.
int listenOn(const std::string& place, int n)
{
    int fd = -1;
    if (place == "tcp") {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
    } else {
        // Clients of a local display try the abstract name first, then the file.
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", n);
        std::string path = address.sun_path;
        socklen_t size = sizeof address;
        if (place == "abstract") {
            std::memmove(address.sun_path + 1, address.sun_path, path.size());
            address.sun_path[0] = '\0';
            size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        }
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
            close(fd);
            return -1;
        }
        if (place == "socket") std::strcpy(socketPath, path.c_str());
    }
    listen(fd, 16);
    return fd;
}

// A listening socket for display number n, or -1 when the place is taken.
int listenAt(const std::string& place, int n)
{
    if (!lockDisplay(n)) return -1;
    int fd = listenOn(place, n);
    if (fd < 0) {
        removeFiles();
        lockPath[0] = socketPath[0] = '\0';
    }
    return fd;
}

// The set-up reply's first 8 bytes, little-endian: status, reason length,
// protocol 11.0, then the length in 4-byte words of what follows.
std::string replyHeader(int status, int reasonLength, int words)
{
    return {static_cast<char>(status), static_cast<char>(reasonLength), 11, 0, 0, 0,
            static_cast<char>(words & 0xff), static_cast<char>(words >> 8)};
}

std::string answerOf(const std::string& mode)
{
    if (mode == "oneByte") return "\x01";
    if (mode == "zeroByte") return std::string(1, '\0');
    if (mode == "garbage") return std::string(4096, '\xa5');
    if (mode == "lyingLength") return replyHeader(1, 0, 0xffff);
    if (mode == "refuses") return replyHeader(0, 8, 2) + "refused!";
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    std::string mode = argv[1], place = argv[2];
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, removeFilesAndEnd);
    std::signal(SIGINT, removeFilesAndEnd);
    // Made as X servers make it, where none has run yet.
    if (mkdir("/tmp/.X11-unix", 01777) == 0) chmod("/tmp/.X11-unix", 01777);
    int n = 100, listening = -1;
    for (; n < 1000 && listening < 0; ++n) listening = listenAt(place, n);
    if (listening < 0) return 1;
    --n;
    report((place == "tcp" ? "localhost:" : ":") + std::to_string(n));
    std::vector<int> clients;  // held open: a silent server keeps them
    for (;;) {
        int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        report("accepted");
        std::string answer = answerOf(mode);
        if (!answer.empty()) send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        if (mode == "closes" || mode == "refuses")
            close(client);
        else
            clients.push_back(client);
    }
}
