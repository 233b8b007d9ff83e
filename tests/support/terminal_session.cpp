#include "support/terminal_session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

TerminalSession::TerminalSession(const std::string& program, const std::vector<std::string>& arguments)
{
    int slave = -1;
    char name[256] = {};
    if (openpty(&terminal_, &slave, name, nullptr, nullptr) != 0) return;
    slaveName_ = name;
    tcgetattr(slave, &modeAtStart);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(terminal_);
        close(slave);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);  // the child's end closes with the child, so reads see the end
    child_ = ChildProcess(child);
}

TerminalSession::~TerminalSession()
{
    child_ = ChildProcess();  // ended before its terminal goes
    if (terminal_ >= 0) close(terminal_);
}

bool TerminalSession::readSome(int milliseconds)
{
    pollfd readable{terminal_, POLLIN, 0};
    if (poll(&readable, 1, milliseconds) != 1) return true;
    char block[4096];
    ssize_t got = read(terminal_, block, sizeof block);
    if (got <= 0) return false;  // every end of the terminal on the program's side is closed
    printed_.append(block, static_cast<std::size_t>(got));
    return true;
}

static std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

bool TerminalSession::waitFor(const std::string& text, std::size_t times, int secondsLimit)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(secondsLimit);
    while (occurrences(printed_, text) < times) {
        if (std::chrono::steady_clock::now() > until || !readSome(100)) return false;
    }
    return true;
}

void TerminalSession::readToEnd(int secondsLimit)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(secondsLimit);
    while (std::chrono::steady_clock::now() < until && readSome(100)) {
    }
}

void TerminalSession::type(const std::string& keys) const
{
    [[maybe_unused]] ssize_t written = write(terminal_, keys.data(), keys.size());
}

bool TerminalSession::keysTaken(int secondsLimit) const
{
    // The keys not yet read wait in the terminal's input queue, which every
    // descriptor of the program's end counts.
    return waitUntil(
               [this] {
                   int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
                   int waiting = 1;
                   if (slave >= 0) ioctl(slave, FIONREAD, &waiting);
                   if (slave >= 0) close(slave);
                   return waiting == 0 || !child_.running();
               },
               secondsLimit) &&
           child_.running();
}

termios TerminalSession::mode() const
{
    termios now{};
    tcgetattr(terminal_, &now);
    return now;
}

bool sameMode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace testsupport
