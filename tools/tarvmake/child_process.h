#pragma once
// ffmpeg and ffprobe as child processes: started from their paths with
// their arguments as an array (never through a shell), standard input closed,
// standard output and standard error each on a pipe of their own. The owner
// ends a child that still runs when it goes.

#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvmake {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release();
    void close();

private:
    int fd_ = -1;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { kill(); }

    // Starts the program at its path, arguments[0] the name it is given;
    // errno's value when it cannot start, else 0.
    int start(const std::string& program, const std::vector<std::string>& arguments);

    bool running() const { return pid_ > 0; }
    FileDescriptor& output() { return output_; }
    FileDescriptor& log() { return log_; }

    // Ends the child at once and reaps it.
    void kill();
    // Waits for the child's end: its exit status, or 128 + the signal that ended it.
    int wait();

private:
    pid_t pid_ = -1;
    FileDescriptor output_;
    FileDescriptor log_;
};

}  // namespace tarvmake
