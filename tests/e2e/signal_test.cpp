// Stop signals: during the conversion the frame in progress is finished and
// the run ends between records with status 128 + the signal; during the
// dialog the run ends at once and leaves no output file without a header.

#include "converters.h"
#include "support/child_process.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// A converter whose movie or answers arrive through pipes the test holds.
ChildProcess startConverter(const std::string& program, const std::string& movie, int input)
{
    ChildFiles files;
    files.inputFd = input;
    return startProgram(program, {movie}, files);
}

// The converter has taken everything written to the pipe and waits for
// more: what it reads next lies beyond what the test has given it.
bool waitsOnPipe(const ChildProcess& converter, int pipe)
{
    return waitUntil([&] { return unreadBytes(pipe) == 0 && converter.sleeping(); });
}

// Frames longer than the 8192-byte blocks that revision 1.01 reads, so that
// half of the third frame lies beyond the block that ends the second.
constexpr int height = 16;
constexpr std::size_t record = height * 240 + 320;

TEST(StopSignals, DuringTheConversionTheFrameInProgressIsFinished)
{
    for (const auto& [program, lastAnswers] : converters)
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchFolder space;
        std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), out = space.path("out.trv");
        MovieHeader header;
        header.height = height;
        header.frames = 10;
        Bytes avi = simpleMovie(header, std::vector<Picture>(10, patternPicture(height, 3)));
        writeFileBytes(sound, wavFile(8000, 1, Bytes(100, 0x80)));
        std::string answers = "y\n" + sound + "\n" + out + "\n" + lastAnswers;
        writeFileBytes(space.path("answers"), Bytes(answers.begin(), answers.end()));
        ASSERT_EQ(mkfifo(movie.c_str(), 0600), 0);
        int feed = open(movie.c_str(), O_RDWR | O_CLOEXEC);  // a writer before the reader comes
        int input = open(space.path("answers").c_str(), O_RDONLY | O_CLOEXEC);
        ChildProcess converter = startConverter(program, movie, input);
        close(input);

        // Everything up to half of the third frame; the converter waits there.
        std::size_t thirdFrame = avi.size() - 8 * (8 + height * 640);
        std::size_t halfway = thirdFrame + 8 + height * 320;
        writeAll(feed, avi, 0, halfway);
        ASSERT_TRUE(waitsOnPipe(converter, feed)) << program;
        EXPECT_EQ(readFileBytes(out).size(), 14 + 2 * record) << program;
        converter.signal(signal);
        // The rest of the third frame and the next chunk header, then the end.
        writeAll(feed, avi, halfway, thirdFrame + 8 + height * 640 + 8);
        close(feed);
        EXPECT_EQ(converter.waitForExit(), 128 + signal) << program;
        EXPECT_EQ(readFileBytes(out).size(), 14 + 3 * record) << program << ", signal " << signal;
    }
}

TEST(StopSignals, DuringTheDialogNoHeaderlessOutputStays)
{
    // Revision 1.01 writes the header as soon as the output is open; the
    // dithering question of 1.03 leaves the time to send the signal.
    ScratchFolder space;
    std::string movie = space.path("movie.avi"), sound = space.path("sound.wav"), out = space.path("out.trv");
    MovieHeader header;
    header.height = height;
    writeFileBytes(movie, simpleMovie(header, {patternPicture(height, 1)}));
    writeFileBytes(sound, wavFile(8000, 1, Bytes(100, 0x80)));
    int answers[2];
    ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
    ChildProcess converter = startConverter(TARVCONV_PATH, movie, answers[0]);
    close(answers[0]);
    std::string typed = "y\n" + sound + "\n" + out + "\n";  // the dithering answer never comes
    writeAll(answers[1], Bytes(typed.begin(), typed.end()), 0, typed.size());
    ASSERT_TRUE(waitsOnPipe(converter, answers[1]));
    EXPECT_TRUE(fileExists(out));
    converter.signal(SIGINT);
    EXPECT_EQ(converter.waitForExit(), 128 + SIGINT);
    close(answers[1]);
    EXPECT_FALSE(fileExists(out));
}

}  // namespace
