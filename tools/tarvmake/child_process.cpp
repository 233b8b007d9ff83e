#include "tarvmake/child_process.h"

#include "tarvmake/stop_signal_wait.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvmake {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), output_(std::move(other.output_)), log_(std::move(other.log_))
{
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        kill();
        pid_ = other.pid_;
        other.pid_ = -1;
        output_ = std::move(other.output_);
        log_ = std::move(other.log_);
    }
    return *this;
}

namespace {

// Both ends close on exec, so that no other child holds a pipe open and
// every reader sees its writer's end.
bool makePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd = FileDescriptor(fds[0]);
    writeEnd = FileDescriptor(fds[1]);
    return true;
}

// The child starts with the signals as tarvmake's caller gave them: none
// blocked, those the caller ignored ignored, the others at their defaults.
void resetSignals(posix_spawnattr_t& attributes)
{
    sigset_t none, defaults = signalsResetForChildren();
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

// Room in the output pipe for several frames, so that ffmpeg goes on
// decoding while the reader is busy elsewhere (a frame of 216 lines is
// larger than a pipe holds by default). Without the room it only runs slower.
constexpr int outputPipeBytes = 1 << 20;

int ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    kill();
    FileDescriptor outputWrite, logWrite;
    if (!makePipe(output_, outputWrite) || !makePipe(log_, logWrite)) return errno;
    fcntl(output_.get(), F_SETPIPE_SZ, outputPipeBytes);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, logWrite.get(), 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    resetSignals(attributes);
    int error = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = -1;
        output_.close();
        log_.close();
    }
    return error;
}

void ChildProcess::kill()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    wait();
}

int ChildProcess::wait()
{
    if (pid_ <= 0) return 0;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace tarvmake
