// Displays that fail the converters: a server that takes the connection and then
// fails the set-up, on each place a client looks for one; an authority file
// without end; Xvfb stopped or killed in the middle of the run. Each
// conversion goes on without the window and writes the bytes of a run
// without a display; a stop signal ends a run that waits on the server.

#include "support/child_process.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr int height = 16;
constexpr int frames = 12;

// A converter, and the answers it takes after the output path.
struct Converter {
    const char* name;
    const char* program;
    const char* lastAnswers;
};

constexpr Converter tarvconv{"tarvconv", TARVCONV_PATH, "y\n"}, tarvconv101{"tarvconv101", TARVCONV101_PATH, ""};

// A movie, its sound and the answers for a converter, and the bytes of a
// run without a display.
struct Conversion {
    Converter converter;
    ScratchFolder space;
    Bytes avi;
    std::string output = space.path("out.trv");
    Bytes expected;

    explicit Conversion(const Converter& converter = tarvconv) : converter(converter)
    {
        MovieHeader header;
        header.height = height;
        header.frames = frames;
        std::vector<Picture> pictures;
        for (int i = 0; i < frames; ++i) pictures.push_back(patternPicture(height, i));
        avi = simpleMovie(header, pictures);
        writeFileBytes(space.path("movie.avi"), avi);
        writeFileBytes(space.path("sound.wav"), wavFile(8000, 1, Bytes(2000, 0x80)));
        unsetenv("DISPLAY");
        expected = run(space.path("movie.avi"), space.path("plain.trv")).status == 0
                       ? readFileBytes(space.path("plain.trv"))
                       : Bytes{};
    }

    std::string answers(const std::string& out) const
    {
        return "y\n" + space.path("sound.wav") + "\n" + out + "\n" + converter.lastAnswers;
    }

    ProgramResult run(const std::string& movie, const std::string& out) const
    {
        return runProgram(converter.program, {movie}, answers(out), 30);
    }
};

struct FaultCase {
    const char* mode;
    const char* place;
    Converter converter = tarvconv;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.converter.name << ", " << c.mode << " on " << c.place; }

class FailingServer : public testing::TestWithParam<FaultCase> {};

TEST_P(FailingServer, TheConversionEndsWholeWithoutTheWindow)
{
    Conversion conversion(GetParam().converter);
    ASSERT_FALSE(conversion.expected.empty());
    FakeXServer server(FAKE_X_SERVER_PATH, GetParam().mode, GetParam().place);
    ASSERT_NE(server.name(), "");
    setenv("DISPLAY", server.name().c_str(), 1);
    ProgramResult run = conversion.run(conversion.space.path("movie.avi"), conversion.output);
    unsetenv("DISPLAY");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(firstDifference(conversion.expected, readFileBytes(conversion.output)), "");
}

constexpr const char* places[] = {"socket", "abstract", "tcp"};

std::vector<FaultCase> everyFault()
{
    std::vector<FaultCase> cases;
    for (const char* place : places)
        for (const char* mode : {"silent", "oneByte", "zeroByte", "garbage", "lyingLength", "refuses", "closes"})
            cases.push_back({mode, place});
    // Revision 1.01's window is the same.
    for (const char* place : places) cases.push_back({"silent", place, tarvconv101});
    return cases;
}

std::string caseName(const testing::TestParamInfo<FaultCase>& info)
{
    std::string name = std::string(info.param.mode) + "_" + info.param.place;
    return info.param.converter.program == tarvconv.program ? name : info.param.converter.name + ("_" + name);
}

INSTANTIATE_TEST_SUITE_P(Servers, FailingServer, testing::ValuesIn(everyFault()), caseName);

class SilentServer : public testing::TestWithParam<FaultCase> {};

// SIGINT while the set-up waits on the server: the run ends before its
// first record, as a signal at any other point ends it.
TEST_P(SilentServer, SigintEndsTheRunWaitingOnIt)
{
    Conversion conversion;
    FakeXServer server(FAKE_X_SERVER_PATH, GetParam().mode, GetParam().place);
    ASSERT_NE(server.name(), "");
    std::string answers = conversion.answers(conversion.output);
    writeFileBytes(conversion.space.path("answers"), Bytes(answers.begin(), answers.end()));
    ChildFiles files;
    files.input = conversion.space.path("answers");
    setenv("DISPLAY", server.name().c_str(), 1);
    ChildProcess converter = startProgram(TARVCONV_PATH, {conversion.space.path("movie.avi")}, files);
    unsetenv("DISPLAY");
    ASSERT_TRUE(server.waitForClient());
    converter.signal(SIGINT);
    EXPECT_EQ(converter.waitForExit(20), 128 + SIGINT);
    EXPECT_EQ(readFileBytes(conversion.output).size(), fileHeaderBytes);
}

INSTANTIATE_TEST_SUITE_P(Places, SilentServer,
                         testing::Values(FaultCase{"silent", "socket"}, FaultCase{"silent", "abstract"},
                                         FaultCase{"silent", "tcp"}),
                         caseName);

// The X library reads an authority file to its end, which a device of
// zeros never has.
TEST(AuthorityFile, AFileWithoutEndLeavesTheConversionWhole)
{
    if (findProgram("Xvfb").empty()) GTEST_SKIP() << "needs Xvfb";
    Conversion conversion;
    XvfbDisplay display;
    ASSERT_TRUE(display.ready());
    setenv("XAUTHORITY", "/dev/zero", 1);
    ProgramResult run = conversion.run(conversion.space.path("movie.avi"), conversion.output);
    unsetenv("XAUTHORITY");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(firstDifference(conversion.expected, readFileBytes(conversion.output)), "");
}

// The converter takes the movie through a pipe: its window is open once
// the first records are written, and the server is stopped or killed then.
void stopTheServerMidRun(int signal)
{
    if (findProgram("Xvfb").empty()) GTEST_SKIP() << "needs Xvfb";
    Conversion conversion;
    XvfbDisplay display;
    ASSERT_TRUE(display.ready());
    std::string movie = conversion.space.path("piped.avi");
    ASSERT_EQ(mkfifo(movie.c_str(), 0600), 0);
    int feed = open(movie.c_str(), O_RDWR | O_CLOEXEC);
    std::string answers = conversion.answers(conversion.output);
    writeFileBytes(conversion.space.path("answers"), Bytes(answers.begin(), answers.end()));
    ChildFiles files;
    files.input = conversion.space.path("answers");
    ChildProcess converter = startProgram(TARVCONV_PATH, {movie}, files);
    std::size_t frameBytes = 8 + height * 640, record = height * 240 + 320;
    std::size_t firstFrames = conversion.avi.size() - (frames - 2) * frameBytes;
    writeAll(feed, conversion.avi, 0, firstFrames);
    ASSERT_TRUE(waitUntil([&] { return readFileBytes(conversion.output).size() >= 14 + 2 * record; }));
    display.signalServer(signal);
    writeAll(feed, conversion.avi, firstFrames, conversion.avi.size());
    close(feed);
    EXPECT_EQ(converter.waitForExit(30), 0);
    EXPECT_EQ(firstDifference(conversion.expected, readFileBytes(conversion.output)), "");
    if (signal == SIGSTOP) display.signalServer(SIGCONT);
}

TEST(ServerMidRun, StoppedTheConversionEndsWhole) { stopTheServerMidRun(SIGSTOP); }
TEST(ServerMidRun, KilledTheConversionEndsWhole) { stopTheServerMidRun(SIGKILL); }

}  // namespace
