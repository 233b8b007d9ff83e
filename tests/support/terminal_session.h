#pragma once
// A program on a pseudo-terminal of its own, as a user at a terminal runs
// it: what it prints is read as it comes, keys typed go to it, and the
// terminal's mode can be looked at before, during and after. It runs
// without a display, so no window opens.

#include "support/child_process.h"

#include <string>
#include <termios.h>
#include <vector>

namespace testsupport {

class TerminalSession {
public:
    TerminalSession(const std::string& program, const std::vector<std::string>& arguments);
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    ~TerminalSession();

    // Reads what the program prints until text stands in it `times` times
    // (false when the program closes the terminal first or after the limit).
    bool waitFor(const std::string& text, std::size_t times = 1, int secondsLimit = 30);
    // Reads what the program prints until it closes the terminal.
    void readToEnd(int secondsLimit = 30);
    void type(const std::string& keys) const;
    // True once the program has read every key typed so far; false when it
    // ends first, or after the limit.
    bool keysTaken(int secondsLimit = 30) const;
    // The terminal's mode as it stands now.
    termios mode() const;
    // The mode is single keys, as a program sets it to read a key without a line end.
    bool inKeyMode() const { return (mode().c_lflag & ICANON) == 0; }

    const std::string& printed() const { return printed_; }
    ChildProcess& process() { return child_; }
    termios modeAtStart{};

private:
    bool readSome(int milliseconds);
    int terminal_ = -1;
    std::string slaveName_;
    std::string printed_;
    ChildProcess child_;
};

// The modes are the same in every flag and control character.
bool sameMode(const termios& a, const termios& b);

}  // namespace testsupport
