#pragma once
// Programs the tests start and wait for: every wait ends on an event (the
// program's end, seen through a pidfd) or at a limit for a program that
// hangs, never after a guess of how long the program takes; a child still
// running when its owner goes is killed and reaped, so a failing test
// leaves no process behind.

#include "support/wait_until.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport {

// Where the child's standard files go.
struct ChildFiles {
    int inputFd = -1;                  // standard input, when >= 0 ...
    std::string input = "/dev/null";   // ... otherwise this file
    std::string output = "/dev/null";  // standard output and standard error
    std::vector<std::pair<int, int>> moreFds;  // {the test's descriptor, the child's}
};

class ChildProcess {
public:
    ChildProcess() = default;
    // Takes over a child the caller has forked.
    explicit ChildProcess(pid_t pid);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // Not yet ended; does not reap it.
    bool running() const;
    // Sleeping in the kernel, as a program blocked reading a pipe or a terminal is.
    bool sleeping() const;
    void signal(int number) const;
    // The exit status, or 128 + the signal that ended it; a child that has not
    // ended within the limit is killed (128 + SIGKILL).
    int waitForExit(int secondsLimit = 30);

private:
    void release();
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int status_ = -1;
};

// Starts program with the arguments, each passed as one word.
ChildProcess startProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const ChildFiles& files);

// Writes bytes [from, to) of `bytes` to a pipe the test holds, until done or
// the pipe fails.
void writeAll(int fd, const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to);

// The bytes written to a pipe that its reader has not taken yet.
int unreadBytes(int pipe);

}  // namespace testsupport
