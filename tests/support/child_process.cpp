#include "support/child_process.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

static int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

ChildProcess::ChildProcess(pid_t pid) : pid_(pid)
{
    if (pid_ > 0) pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::exchange(other.pidfd_, -1)), status_(other.status_)
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        release();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::exchange(other.pidfd_, -1);
        status_ = other.status_;
    }
    return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) close(pidfd_);
    pid_ = pidfd_ = -1;
}

bool ChildProcess::running() const
{
    if (pid_ <= 0) return false;
    siginfo_t ended{};
    return waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
}

bool ChildProcess::sleeping() const
{
    // /proc/PID/stat: "PID (name) STATE ...", the name in brackets may hold blanks.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

void ChildProcess::signal(int number) const
{
    if (pid_ > 0) kill(pid_, number);
}

int ChildProcess::waitForExit(int secondsLimit)
{
    if (pid_ <= 0) return status_;
    pollfd ended{pidfd_, POLLIN, 0};
    bool inTime = pidfd_ >= 0 ? poll(&ended, 1, secondsLimit * 1000) == 1
                              : waitUntil([this] { return !running(); }, secondsLimit);
    if (!inTime) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    if (pidfd_ >= 0) close(pidfd_);
    pid_ = pidfd_ = -1;
    status_ = exitCode(status);
    return status_;
}

ChildProcess startProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const ChildFiles& files)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (files.inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, files.inputFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, files.input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, files.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    for (auto [fd, childFd] : files.moreFds) posix_spawn_file_actions_adddup2(&actions, fd, childFd);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return ChildProcess(child);
}

void writeAll(int fd, const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
{
    while (from < to) {
        ssize_t n = write(fd, bytes.data() + from, to - from);
        if (n <= 0) return;
        from += static_cast<std::size_t>(n);
    }
}

int unreadBytes(int pipe)
{
    int bytes = -1;
    ioctl(pipe, FIONREAD, &bytes);
    return bytes;
}

}  // namespace testsupport
