#pragma once
// An X server of the test's own for the tests of real windows: Xvfb with
// one 1280 x 1024 screen of depth 24, so that pixel values compare exactly.
// Xvfb picks a free display number itself, so tests that run side by side
// never race for one. While it lives, DISPLAY names it for every program
// the test starts; the window scripts drive it with x_window.sh.

#include "support/child_process.h"

#include <string>
#include <vector>

namespace testsupport {

class XvfbDisplay {
public:
    XvfbDisplay();
    // With more of Xvfb's arguments (its access control, say).
    explicit XvfbDisplay(const std::vector<std::string>& moreArguments);
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;
    ~XvfbDisplay();

    bool ready() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    // Stops (SIGSTOP), resumes or kills the server.
    void signalServer(int number) const { server_.signal(number); }

private:
    ChildProcess server_;
    std::string name_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

// A server that fails its clients, started from tests/window/fake_x_server.cpp
// (whose comment names the modes and places); DISPLAY is left alone.
class FakeXServer {
public:
    FakeXServer(const std::string& program, const std::string& mode, const std::string& place);
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;
    ~FakeXServer();

    // The DISPLAY that names it; "" when it did not start.
    const std::string& name() const { return name_; }
    // Until a client has connected; false after 30 s.
    bool waitForClient();

private:
    ChildProcess server_;
    int reports_ = -1;
    std::string name_;
};

// The programs a window test needs (Xvfb, xdotool, xwd, ImageMagick's
// convert) that are not on PATH, blank-separated; "" when all are there.
std::string missingWindowTools();

}  // namespace testsupport
