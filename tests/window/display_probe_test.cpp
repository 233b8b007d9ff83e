// The display probe asks as a client does: with the cookie that the
// authority file holds for the display, the server takes its connection
// (a refused one, closed by a server with no other client, resets it and
// keeps the window's connection waiting); without one it is refused, and
// that too is an answer.

#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/x_display.h"
#include "window/display_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <sys/socket.h>

using namespace testsupport;

namespace {

constexpr char serverCookie[] = "00112233445566778899aabbccddeeff";

struct ProbeCase {
    const char* name;
    const char* clientCookie;  // nullptr: the client's authority file has no entry
    int setupStatus;           // the first byte of the server's answer: 1 taken, 0 refused
};

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class DisplayProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(DisplayProbe, AsksWithTheCookie)
{
    const ProbeCase& c = GetParam();
    std::string xauth = findProgram("xauth");
    if (xauth.empty() || findProgram("Xvfb").empty()) GTEST_SKIP() << "needs xauth and Xvfb";
    ScratchFolder folder;
    std::string serverFile = folder.path("server"), clientFile = folder.path("client");
    // The server takes every cookie of its file, whatever display it names.
    ASSERT_EQ(runProgram(xauth, {"-f", serverFile, "add", ":0", ".", serverCookie}, "").status, 0);
    XvfbDisplay display({"-auth", serverFile});
    ASSERT_TRUE(display.ready());
    std::string other = display.name() == ":0" ? ":1" : ":0";  // a cookie of another display only
    ASSERT_EQ(runProgram(xauth, {"-f", clientFile, "add", c.clientCookie ? display.name() : other, ".",
                                 c.clientCookie ? c.clientCookie : serverCookie},
                         "")
                  .status,
              0);
    const char* saved = std::getenv("XAUTHORITY");
    std::string previous = saved ? saved : "";
    setenv("XAUTHORITY", clientFile.c_str(), 1);
    DisplayAnswer answer = askDisplay();
    if (saved)
        setenv("XAUTHORITY", previous.c_str(), 1);
    else
        unsetenv("XAUTHORITY");
    ASSERT_TRUE(answer.answered);
    unsigned char status = 0xff;
    ASSERT_EQ(recv(answer.connection, &status, 1, 0), 1);
    EXPECT_EQ(status, c.setupStatus);
}

INSTANTIATE_TEST_SUITE_P(Cookies, DisplayProbe,
                         testing::Values(ProbeCase{"itsCookie", serverCookie, 1},
                                         ProbeCase{"aWrongCookie", "ffeeddccbbaa99887766554433221100", 0},
                                         ProbeCase{"noCookieForIt", nullptr, 0}),
                         [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

}  // namespace
