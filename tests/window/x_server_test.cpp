// The connection to the X display carries the cookie that the authority
// file holds for the display, and the server takes it; without one it is
// refused, and that is an answer given at once.

#include "support/program_run.h"
#include "support/scratch_folder.h"
#include "support/x_display.h"
#include "window/x_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

using namespace testsupport;

namespace {

constexpr char serverCookie[] = "00112233445566778899aabbccddeeff";

struct CookieCase {
    const char* name;
    const char* clientCookie;  // nullptr: the client's authority file has no entry
    bool taken;
};

void PrintTo(const CookieCase& c, std::ostream* out) { *out << c.name; }

class XServerConnection : public testing::TestWithParam<CookieCase> {};

TEST_P(XServerConnection, CarriesTheCookie)
{
    const CookieCase& c = GetParam();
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
    XServer server = connectXServer();
    if (saved)
        setenv("XAUTHORITY", previous.c_str(), 1);
    else
        unsetenv("XAUTHORITY");
    EXPECT_EQ(server.display != nullptr, c.taken);
}

INSTANTIATE_TEST_SUITE_P(Cookies, XServerConnection,
                         testing::Values(CookieCase{"itsCookie", serverCookie, true},
                                         CookieCase{"aWrongCookie", "ffeeddccbbaa99887766554433221100", false},
                                         CookieCase{"noCookieForIt", nullptr, false}),
                         [](const testing::TestParamInfo<CookieCase>& info) { return std::string(info.param.name); });

}  // namespace
